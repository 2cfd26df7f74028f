// libFuzzer target for the bitmap conversion: any bytes saved as a ".bmp"
// either convert into a JPEG of the bitmap's size or fail with a reason,
// leaving the JPEG that was there before untouched.
#include "app/ImageUtil.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString bmp = dir.filePath(QStringLiteral("input.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("input.JPG"));
    const QByteArray before("the JPEG that was there before");
    if (!writeFile(bmp, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))) || !writeFile(jpg, before))
        std::abort();

    QString error;
    if (!BmpFileToJpeg(bmp, jpg, &error)) {
        if (error.isEmpty() || readFile(jpg) != before)
            std::abort();
        return 0;
    }
    const QSize bitmapSize = QImageReader(bmp, "bmp").read().size();
    QImageReader jpeg(jpg, "jpg");
    const QImage converted = jpeg.read();
    if (converted.isNull() || converted.size() != bitmapSize)
        std::abort();
    return 0;
}
