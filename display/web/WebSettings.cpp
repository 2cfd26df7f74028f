/*
 * Reads and writes this desk's room screen settings in its local settings file, checks a host
 * typed for it and builds the address shown for tablets. forThisDesk uses the local [RoomScreen]
 * keys when any of them is present; otherwise it seeds them once from the shared parameters row
 * and saves them at once. saveForThisDesk writes all three keys together.
 */
#include "display/web/WebSettings.h"

#include "app/LocalSettings.h"
#include "app/SysParams.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {
const QString kSection = QStringLiteral("RoomScreen");
const QString kServe = QStringLiteral("Serve");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");

// Any one of the three keys counts as the desk's own values, so a file holding only Port ignores
// the shared row entirely, and the missing keys fall back to the struct's defaults.
bool hasOwn(const IniFile &ini)
{
    return ini.contains(kSection, kServe) || ini.contains(kSection, kHost) || ini.contains(kSection, kPort);
}
} // namespace

WebSettings WebSettings::forThisDesk(const ParaRow &shared)
{
    WebSettings settings;
    const IniFile ini = LocalSettings::read();
    if (!hasOwn(ini)) {
        settings.serve = shared.webServe;
        if (!shared.webHost.trimmed().isEmpty())
            settings.host = shared.webHost.trimmed();
        if (shared.webPort > 0 && shared.webPort <= 65535)
            settings.port = shared.webPort;
        // Taken over once: a change of the shared row by another desk no
        // longer moves this one. Where the file cannot be written the shared
        // values simply go on serving as the start.
        settings.saveForThisDesk();
        return settings;
    }
    // Only exactly "1" turns serving on; an absent key or any other text, such as "true", reads as
    // off.
    settings.serve = ini.value(kSection, kServe).trimmed() == QLatin1String("1");
    if (const QString host = ini.value(kSection, kHost).trimmed(); !host.isEmpty())
        settings.host = host;
    bool portOk = false;
    // An unparsable or out-of-range port, such as "0" or "70000", keeps the default 8090.
    if (const int port = ini.value(kSection, kPort).trimmed().toInt(&portOk); portOk && port > 0 && port <= 65535)
        settings.port = port;
    return settings;
}

bool WebSettings::saveForThisDesk(QString *error) const
{
    return LocalSettings::update(
        [this](IniFile &ini) {
            ini.setValue(kSection, kServe, serve ? QStringLiteral("1") : QStringLiteral("0"));
            ini.setValue(kSection, kHost, host.trimmed());
            ini.setValue(kSection, kPort, QString::number(port));
        },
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
    // An empty or unparsable host gives a null address and is treated like an any-address listen.
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any || address.isNull()) {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &nic : interfaces) {
            const auto flags = nic.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
                || (flags & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
                const QHostAddress ip = entry.ip();
                // The first interface that is up, running and not loopback, and that holds a
                // non-link-local IPv4 address, wins; 169.254.x.x addresses are skipped.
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
