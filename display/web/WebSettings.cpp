#include "display/web/WebSettings.h"

#include "app/TDM.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

bool WebSettings::read(TDM &dm, WebSettings &settings, QString *error)
{
    settings = WebSettings{};
    auto q = dm.select(QStringLiteral("SELECT WebServe, WebHost, WebPort FROM TPara ORDER BY ID LIMIT 1"), {},
                       error);
    if (!q)
        return false;
    if (!q->next())
        return true;
    settings.serve = q->value(0).toInt() == 1;
    const QString host = q->value(1).toString().trimmed();
    if (!host.isEmpty())
        settings.host = host;
    bool ok = false;
    const int port = q->value(2).toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        settings.port = port;
    return true;
}

bool WebSettings::save(TDM &dm, int paraId, const WebSettings &settings, QString *error)
{
    return dm.update(QStringLiteral("TPara"), paraId,
                     {{QStringLiteral("WebServe"), settings.serve ? 1 : 0},
                      {QStringLiteral("WebHost"), settings.host.trimmed()},
                      {QStringLiteral("WebPort"), settings.port}},
                     error);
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
