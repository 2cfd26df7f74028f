/*
 * Keeps the installation folder in a function-local static: ExePath fills it from the
 * application's folder on first read unless setExePath has stored one, and both add a trailing
 * '/'. ensureLayout creates every layout folder under a given root.
 */
#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {
namespace {
QString &storedPath()
{
    static QString p;
    return p;
}
} // namespace

QString ExePath()
{
    QString &p = storedPath();
    // Empty means not set; setExePath("") therefore makes the next read fall back to the
    // application's folder.
    if (p.isEmpty()) {
        p = QCoreApplication::applicationDirPath();
        if (!p.endsWith(QLatin1Char('/')))
            p += QLatin1Char('/');
    }
    return p;
}

void setExePath(const QString &path)
{
    // For example "C:\App" becomes "C:/App/".
    QString p = QDir::fromNativeSeparators(path);
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    storedPath() = p;
}

QStringList layoutFolders()
{
    return {QStringLiteral("DB/"),           QStringLiteral("DB/ModelFile/"),  QStringLiteral("DB/FJImage/"),
            QStringLiteral("DB/PubFJ/"),     QStringLiteral("DB/HighPriceDoc/"), QStringLiteral("DB/SaleEnDoc/"),
            QStringLiteral("DB/RegisterEnDoc/"), QStringLiteral("DB/ServerCustDoc/"),
            QStringLiteral("DB/HPSelectBack/"), QStringLiteral("Img/"), QStringLiteral("Help/"),
            QStringLiteral("Bak/"),          QStringLiteral("DisplayWork/"),   QStringLiteral("BasicExcel/"),
            QStringLiteral("BasicBackImg/")};
}

QStringList ensureLayout(const QString &root)
{
    QStringList failed;
    QDir dir;
    for (const QString &rel : layoutFolders()) {
        // mkpath also succeeds for a folder that already exists; failures are collected and the
        // loop carries on.
        if (!dir.mkpath(root + rel))
            failed << rel;
    }
    return failed;
}

} // namespace AppPaths
