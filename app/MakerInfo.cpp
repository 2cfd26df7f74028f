/*
 * Reads the maker's contact and update settings from the [Maker] group of the installation's
 * settings file, falling back to built-in defaults. Addresses are normalized so that callers can
 * join paths to them directly.
 */
#include "app/MakerInfo.h"

#include "app/AppPaths.h"

#include <QDir>
#include <QSettings>

namespace MakerInfo {
namespace {
const QString kDefaultWebSite = QStringLiteral("https://www.quillon-auction.cn/");
const QString kDefaultSupportMail = QStringLiteral("support@quillon-auction.cn");

QString setting(const QString &key, const QString &fallback)
{
    // The file is opened again on each call, so an edited setting counts at once. A blank value
    // means the default.
    QSettings ini(settingsFile(), QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("Maker/") + key).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}
} // namespace

QString settingsFile()
{
    return AppPaths::settingsFile();
}

QString webSite()
{
    QString site = setting(QStringLiteral("WebSite"), kDefaultWebSite);
    // Any number of trailing slashes collapses to exactly one: "site//" becomes "site/".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QLatin1Char('/');
}

QString supportMail()
{
    QString mail = setting(QStringLiteral("SupportMail"), kDefaultSupportMail);
    // Someone may write the setting as a ready link; the caller adds the scheme.
    if (mail.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        mail = mail.mid(7).trimmed();
    return mail;
}

QString helpUrl(const QString &path)
{
    QString tail = path;
    // Leading slashes are stripped, so "/a" and "a" both give the site followed by "a".
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return webSite() + tail;
}

QString updateSite()
{
    QString site = setting(QStringLiteral("UpdateSite"), webSite());
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QLatin1Char('/');
}

QString updaterProgram()
{
    const QString program = setting(QStringLiteral("Updater"), QStringLiteral("PServerUpdate"));
    // A relative name resolves against the installation folder; an absolute path is kept as given.
    return QDir::cleanPath(QDir(AppPaths::ExePath()).absoluteFilePath(program));
}

} // namespace MakerInfo
