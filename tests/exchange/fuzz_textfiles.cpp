// libFuzzer target for the small text files of the group sending windows and
// the SMS gateway's answer: any bytes as SMS.ini / comm.ini, as the
// forbidden-word list, or as the gateway's page must read without a crash;
// an INI file read writes back to one that reads the same.
#include "app/IniFile.h"
#include "app/SecretStore.h"
#include "exchange/SmsSend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QString workDir()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-text-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-text-XXXXXX");
        auto d = std::make_unique<QTemporaryDir>(base);
        if (!d->isValid())
            std::abort();
        return d;
    }();
    return dir->path();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

const char *const kKeys[] = {"EntID", "Username", "userPass", "smtp", "port", "user", "email", "passEnc", "pass"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = workDir() + QStringLiteral("/in.ini");
    const QString again = workDir() + QStringLiteral("/again.ini");
    put(file, bytes);

    IniFile ini;
    if (!ini.load(file))
        std::abort();
    if (!ini.save(again, true))
        std::abort();
    IniFile back;
    if (!back.load(again))
        std::abort();
    for (const char *key : kKeys) {
        const QString k = QString::fromLatin1(key);
        if (back.value(QStringLiteral("comm"), k) != ini.value(QStringLiteral("comm"), k))
            std::abort();
    }
    (void)SecretStore::unscramble(ini.value(QStringLiteral("comm"), QStringLiteral("userPass")));

    const QStringList words = SmsSend::readForbiddenWords(file);
    for (const QString &w : words) {
        if (w.trimmed().isEmpty())
            std::abort(); // a blank word would match every text
    }
    (void)SmsSend::findForbiddenWords(words, QString::fromUtf8(bytes));

    const SmsSend::Answer answer = SmsSend::parseAnswer(bytes);
    if (bytes.isEmpty() && answer.kind != SmsSend::Answer::Kind::NoBody)
        std::abort();
    return 0;
}
