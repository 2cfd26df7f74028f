/*
 * Resolves a host name with a blocking lookup and prints its first IPv4 address as dotted decimal.
 */
#include "app/NetUtil.h"

#include <QHostAddress>
#include <QHostInfo>

QString HostToIPv4(const QString &host)
{
    if (host.trimmed().isEmpty())
        return QString();
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    if (info.error() != QHostInfo::NoError)
        return QString();
    const auto addresses = info.addresses();
    for (const QHostAddress &a : addresses) {
        bool isV4 = false;
        const quint32 v4 = a.toIPv4Address(&isV4);
        if (isV4)
            return QString::asprintf("%d.%d.%d.%d", int(v4 >> 24), int((v4 >> 16) & 0xff), int((v4 >> 8) & 0xff),
                                     int(v4 & 0xff));
    }
    return QString();
}
