// libFuzzer target for the display's readers of ModelID.txt and Paras.txt:
// any bytes lying there must read as a request, "not yet" or nothing, never
// a crash; the readers leave the files in place (one larger than an
// exchange file may be goes aside); a line splits at its first
// "=" and comes back whole; the lines read write back to files that read
// the same.
#include "app/AppPaths.h"
#include "display/DisplayWorkFiles.h"
#include "exchange/ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void workDir()
{
    // One folder for the whole run, in memory where the system has one.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz-displaywork-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz-displaywork-XXXXXX");
        auto d = std::make_unique<QTemporaryDir>(base);
        if (!d->isValid() || !QDir(d->path()).mkdir(QStringLiteral("DisplayWork")))
            std::abort();
        AppPaths::setExePath(d->path() + QLatin1Char('/'));
        return d;
    }();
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

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    workDir();
    namespace D = DisplayWorkFiles;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    put(D::modelIdFile(), bytes);
    check(D::pendingRequest() == D::Request::Model);
    const D::ModelRequest model = D::readModelId();
    check(model.state != D::ReadState::Absent);
    if (bytes.size() > ExchangeFiles::lineFileLimit) {
        // Larger than any exchange file of one line: set aside unread.
        check(model.state == D::ReadState::NotReady);
        check(!QFile::exists(D::modelIdFile()) && QFile::exists(ExchangeFiles::badName(D::modelIdFile())));
        put(D::modelIdFile(), "1\r\n");
    }
    check(QFile::exists(D::modelIdFile()));
    if (!complete(bytes))
        check(model.state == D::ReadState::NotReady);
    if (model.state == D::ReadState::Ready) {
        const QStringList again{QString::number(model.templateId), QString::number(model.lotId)};
        check(ExchangeFiles::writeLines(D::modelIdFile(), again));
        const D::ModelRequest reread = D::readModelId();
        check(reread.state == D::ReadState::Ready && reread.templateId == model.templateId
              && reread.lotId == model.lotId);
    }

    put(D::parasFile(), bytes);
    const std::optional<QStringList> paras = D::readParas();
    if (bytes.size() > ExchangeFiles::parasFileLimit) {
        check(!paras && !QFile::exists(D::parasFile()) && QFile::exists(ExchangeFiles::badName(D::parasFile())));
        D::removeRequest(D::Request::Model);
        return 0;
    }
    check(paras.has_value() == complete(bytes));
    check(QFile::exists(D::parasFile()));
    if (paras) {
        for (const QString &line : *paras) {
            const D::Variable v = D::splitVariable(line);
            check(!v.key.contains(QLatin1Char('=')));
            check(v.key.isEmpty() ? !line.contains(QLatin1Char('=')) || line.startsWith(QLatin1Char('='))
                                  : v.key + QLatin1Char('=') + v.value == line);
            if (!v.key.isEmpty()) {
                const std::optional<QString> first = D::firstValue(*paras, v.key);
                check(first.has_value());
            }
        }
        check(ExchangeFiles::writeLines(D::parasFile(), *paras));
        const std::optional<QStringList> reread = D::readParas();
        check(reread && *reread == *paras);
    }

    D::removeRequest(D::Request::Model);
    check(!QFile::exists(D::modelIdFile()) && !QFile::exists(D::parasFile()));
    check(D::pendingRequest() == D::Request::None);
    return 0;
}
