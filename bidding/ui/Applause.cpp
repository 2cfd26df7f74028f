/*
 * Plays Img/CJZS.wav once through a single QSoundEffect that is made on first use and kept. When a
 * hook has been set, the file's path goes to the hook instead and the sound device is never
 * touched.
 */
#include "bidding/ui/Applause.h"

#include "app/AppPaths.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace Applause {
namespace {
// A function-local static, so the hook exists on first use whatever order statics start in. An
// empty function means no hook is set.
std::function<void(const QString &)> &hook()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

QString file()
{
    return AppPaths::ExePath() + QStringLiteral("Img/CJZS.wav");
}

void play()
{
    const QString path = file();
    // The hook is asked before the file is checked, so it receives the path even when the file is
    // absent.
    if (hook()) {
        hook()(path);
        return;
    }
    if (!QFileInfo(path).isFile())
        return;
    // One effect for the program's lifetime; a new deal restarts it.
    static QSoundEffect *effect = new QSoundEffect;
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->setLoopCount(1);
    effect->play();
}

void setHook(std::function<void(const QString &file)> hook_)
{
    hook() = std::move(hook_);
}

} // namespace Applause
