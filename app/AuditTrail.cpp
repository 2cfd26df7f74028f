/*
 * Writes and reads rows of TAuditTrail through TDM: write stamps each row with the clock and the
 * desk user, and forLot reads one lot's rows back in ID order as Entry values. deskUser takes
 * USER, or LOGNAME when that is empty, and joins it with the host name as user@host, falling back
 * to whichever part exists.
 */
#include "app/AuditTrail.h"

#include "app/Clock.h"
#include "app/TDM.h"

#include <QSysInfo>

namespace AuditTrail {

QString deskUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    const QString host = QSysInfo::machineHostName();
    if (user.isEmpty())
        return host;
    // With user "op" and host "pc1" the result is "op@pc1"; with no host it is just "op".
    return host.isEmpty() ? user : user + QLatin1Char('@') + host;
}

bool write(TDM &dm, int pubId, int resId, const QString &action, const QString &oldValue,
           const QString &newValue, QString *error)
{
    // True only when insert reports a positive count; error is filled by insert.
    return dm.insert(QStringLiteral("TAuditTrail"), {{QStringLiteral("OcrTime"), Clock::now()},
                                                     {QStringLiteral("UserName"), deskUser()},
                                                     {QStringLiteral("PubID"), pubId},
                                                     {QStringLiteral("ResID"), resId},
                                                     {QStringLiteral("Action"), action},
                                                     {QStringLiteral("OldValue"), oldValue},
                                                     {QStringLiteral("NewValue"), newValue}},
                     error)
           > 0;
}

std::optional<QList<Entry>> forLot(TDM &dm, int resId, QString *error)
{
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select OcrTime, UserName, PubID, ResID, Action, OldValue, NewValue from TAuditTrail"
                       " where ResID=? order by ID"),
        {resId}, error);
    // A failed query gives nullopt, while a lot with no rows gives an empty list.
    if (!q)
        return std::nullopt;
    QList<Entry> out;
    // Columns are read by position, in the order of the select list.
    while (q->next()) {
        Entry e;
        e.ocrTime = q->value(0).toDateTime();
        e.userName = q->value(1).toString();
        e.pubId = q->value(2).toInt();
        e.resId = q->value(3).toInt();
        e.action = q->value(4).toString();
        e.oldValue = q->value(5).toString();
        e.newValue = q->value(6).toString();
        out << e;
    }
    return out;
}

} // namespace AuditTrail
