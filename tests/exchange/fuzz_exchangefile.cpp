// libFuzzer target for the DisplayWork readers: any bytes lying in
// HPSelected.txt or DisplayWork.Txt must give a paddle number, a request or
// nothing, never a crash; a complete file must be gone afterwards, and the
// lines read must write back to a file that reads the same.
#include "app/AppPaths.h"
#include "exchange/ExchangeFiles.h"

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
    // One folder for the whole run, in memory where the system has one.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-exchange-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-exchange-XXXXXX");
        auto d = std::make_unique<QTemporaryDir>(base);
        if (!d->isValid() || !QDir(d->path()).mkdir(QStringLiteral("DisplayWork")))
            std::abort();
        AppPaths::setExePath(d->path() + QLatin1Char('/'));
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

bool complete(const QByteArray &bytes)
{
    return bytes.endsWith('\n') || bytes.endsWith('\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)workDir();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    put(ExchangeFiles::selectedPaddleFile(), bytes);
    const std::optional<int> paddle = ExchangeFiles::takeSelectedPaddle();
    if (paddle && *paddle <= 0)
        std::abort();
    if (complete(bytes) && QFile::exists(ExchangeFiles::selectedPaddleFile()))
        std::abort();
    ExchangeFiles::removeSelectedPaddle();

    put(ExchangeFiles::displayWorkFile(), bytes);
    const auto request = ExchangeFiles::takeDisplayWork();
    if (request && !request->init && request->pubId <= 0)
        std::abort();
    if (complete(bytes) && QFile::exists(ExchangeFiles::displayWorkFile()))
        std::abort();
    QFile::remove(ExchangeFiles::displayWorkFile());

    const QString path = workDir() + QStringLiteral("/DisplayWork/round-trip.txt");
    put(path, bytes);
    const ExchangeFiles::ReadResult first = ExchangeFiles::readLines(path, false);
    if ((first.state == ExchangeFiles::ReadState::Complete) != complete(bytes))
        std::abort();
    if (first.state == ExchangeFiles::ReadState::Complete) {
        if (!ExchangeFiles::writeLines(path, first.lines))
            std::abort();
        const ExchangeFiles::ReadResult again = ExchangeFiles::readLines(path, true);
        if (again.state != ExchangeFiles::ReadState::Complete || again.lines != first.lines)
            std::abort();
    }
    QFile::remove(path);
    return 0;
}
