#include "app/ui/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
std::function<bool(const QString &)> &hook()
{
    static std::function<bool(const QString &)> h;
    return h;
}

QUrl toUrl(const QString &target)
{
    if (QFileInfo::exists(target))
        return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    const QUrl url = QUrl::fromUserInput(target);
    return url;
}
} // namespace

bool OpenWithShell(const QString &target, const QString &params)
{
    Q_UNUSED(params);
    if (hook())
        return hook()(target);
    return QDesktopServices::openUrl(toUrl(target));
}

bool OpenInBrowser(const QString &addressOrFile)
{
    if (hook())
        return hook()(addressOrFile);
    return QDesktopServices::openUrl(toUrl(addressOrFile));
}

void setShellHook(std::function<bool(const QString &)> h)
{
    hook() = std::move(h);
}
