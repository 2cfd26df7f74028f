#include "display/web/WebSettings.h"

#include "app/SysParams.h"

#include <QHostAddress>
#include <QNetworkInterface>

WebSettings WebSettings::of(const ParaRow &row)
{
    WebSettings settings;
    settings.serve = row.webServe;
    settings.host = row.webHost;
    settings.port = row.webPort;
    return settings;
}

QString WebSettings::checkHost(const QString &host)
{
    QHostAddress address;
    if (host.trimmed().isEmpty() || !address.setAddress(host.trimmed()))
        return QStringLiteral("网页服务地址必须是一个IP地址（0.0.0.0 表示本机的所有地址）。");
    return QString();
}

QString WebSettings::tabletAddress(const QString &host, int port)
{
    QHostAddress address(host.trimmed());
    QString shown;
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any || address.isNull()) {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &nic : interfaces) {
            const auto flags = nic.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
                || (flags & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
                const QHostAddress ip = entry.ip();
                if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && !ip.isLinkLocal()) {
                    shown = ip.toString();
                    break;
                }
            }
            if (!shown.isEmpty())
                break;
        }
        if (shown.isEmpty())
            shown = QStringLiteral("127.0.0.1");
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        shown = QLatin1Char('[') + address.toString() + QLatin1Char(']');
    } else {
        shown = address.toString();
    }
    return QStringLiteral("http://%1:%2/").arg(shown).arg(port);
}
