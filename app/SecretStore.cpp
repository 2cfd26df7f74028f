/*
 * Stores secrets in the desktop keyring through QtKeychain, with every entry under one service
 * name. Each call builds a job on the stack and runs it to completion in a local event loop. In
 * builds without QUILLON_HAVE_KEYCHAIN, every keyring call fails with a fixed message. scramble
 * and unscramble are a separate path that reads and writes a text form of the secret for settings
 * files.
 */
#include "app/SecretStore.h"

#include "app/Scramble.h"
#include "app/TextUtil.h"

#ifdef QUILLON_HAVE_KEYCHAIN
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

namespace SecretStore {
namespace {
const QString kService = QStringLiteral("Quillon");

#ifdef QUILLON_HAVE_KEYCHAIN
// Runs the job to its end; the keyring may ask the user, so this waits.
bool runJob(QKeychain::Job &job, QString *error)
{
    // The job lives on the stack and must survive its finished signal so that error() and
    // textData() can still be read.
    job.setAutoDelete(false);
    // Never let the library fall back to a plain-text file of its own.
    job.setInsecureFallback(false);
    // The local loop keeps processing events, such as a keyring prompt, until finished quits it.
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}
#endif
} // namespace

bool keyringAvailable()
{
#ifdef QUILLON_HAVE_KEYCHAIN
    if (qEnvironmentVariableIntValue("QUILLON_NO_KEYRING") == 1)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // The keyring counts as available only if the Secret Service name is registered on the session
    // bus at this moment.
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
#else
    return false;
#endif
}

bool writeKeyring(const QString &key, const QString &secret, QString *error)
{
#ifdef QUILLON_HAVE_KEYCHAIN
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job, error);
#else
    Q_UNUSED(key);
    Q_UNUSED(secret);
    if (error)
        *error = QStringLiteral("no keyring support in this build");
    return false;
#endif
}

std::optional<QString> readKeyring(const QString &key, QString *error)
{
#ifdef QUILLON_HAVE_KEYCHAIN
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job, error))
        return std::nullopt;
    // Only reached when the job reported NoError.
    return job.textData();
#else
    Q_UNUSED(key);
    if (error)
        *error = QStringLiteral("no keyring support in this build");
    return std::nullopt;
#endif
}

bool removeKeyring(const QString &key, QString *error)
{
#ifdef QUILLON_HAVE_KEYCHAIN
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return runJob(job, error);
#else
    Q_UNUSED(key);
    if (error)
        *error = QStringLiteral("no keyring support in this build");
    return false;
#endif
}

QString scramble(const QString &secret)
{
    // The text goes to UTF-8 bytes, then hex, then ScrambleText.
    return ScrambleText(BytesToHex(secret.toUtf8()));
}

QString unscramble(const QString &stored)
{
    // Undoes scramble's steps in reverse order: unscramble the text, turn the hex back into bytes,
    // then decode those bytes to text.
    return decodeText(HexToBytes(UnscrambleText(stored)));
}

} // namespace SecretStore
