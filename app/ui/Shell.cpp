#include "app/ui/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {
std::function<bool(const QString &)> &hook()
{
    static std::function<bool(const QString &)> h;
    return h;
}

// An absolute path, a "file:" address or an existing relative path is a local
// file; anything else ("www.example.com", "mailto:...") is an address.
bool isLocalTarget(const QString &target, QString *localPath)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(target).hasMatch()) {
        const QUrl url(target);
        if (!url.isLocalFile())
            return false;
        *localPath = url.toLocalFile();
        return true;
    }
    if (QFileInfo(target).isAbsolute() || QFileInfo::exists(target)) {
        *localPath = target;
        return true;
    }
    return false;
}

bool open(const QString &target)
{
    QString localPath;
    QUrl url;
    if (isLocalTarget(target, &localPath)) {
        // The desktop launcher reports success before it finds out the file
        // is missing; answer for it.
        if (!QFileInfo::exists(localPath))
            return false;
        url = QUrl::fromLocalFile(QFileInfo(localPath).absoluteFilePath());
    } else {
        url = QUrl::fromUserInput(target);
        if (!url.isValid() || target.trimmed().isEmpty())
            return false;
    }
    if (hook())
        return hook()(target);
    return QDesktopServices::openUrl(url);
}
} // namespace

bool OpenWithShell(const QString &target, const QString &params)
{
    // The desktop's default handler takes no extra command line.
    Q_UNUSED(params);
    return open(target);
}

bool OpenInBrowser(const QString &addressOrFile)
{
    return open(addressOrFile);
}

void setShellHook(std::function<bool(const QString &)> h)
{
    hook() = std::move(h);
}
