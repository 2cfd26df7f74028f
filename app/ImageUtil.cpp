#include "app/ImageUtil.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
constexpr int kJpegQuality = 75;
// The JPEG format stores each side in 16 bits.
constexpr int kMaxJpegSide = 65535;

struct TjHandleDeleter
{
    void operator()(void *h) const { tjDestroy(h); }
};
struct TjBufferDeleter
{
    void operator()(unsigned char *p) const { tjFree(p); }
};
} // namespace

bool BmpFileToJpeg(const QString &bmpFile, const QString &jpegFile, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QImageReader reader(bmpFile, "bmp");
    // A header claiming a picture no JPEG can hold is refused before its
    // pixels are read: a few bytes must not cost a large allocation.
    // (A bitmap stored top down gives its height as a negative number.)
    const QSize claimed = reader.size();
    const int width = std::abs(claimed.width());
    const int height = std::abs(claimed.height());
    if (width > kMaxJpegSide || height > kMaxJpegSide)
        return fail(QStringLiteral("图片尺寸%1×%2超出JPG文件的上限").arg(width).arg(height));
    QImage image = reader.read();
    if (image.isNull())
        return fail(reader.errorString());
    image = image.convertToFormat(QImage::Format_RGB888);

    std::unique_ptr<void, TjHandleDeleter> handle(tjInitCompress());
    if (!handle)
        return fail(QString::fromLocal8Bit(tjGetErrorStr2(nullptr)));
    unsigned char *raw = nullptr;
    unsigned long size = 0;
    // 4:2:0 chroma subsampling is the IJG library's default for colour.
    const int rc = tjCompress2(handle.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                               image.height(), TJPF_RGB, &raw, &size, TJSAMP_420, kJpegQuality, 0);
    std::unique_ptr<unsigned char, TjBufferDeleter> jpeg(raw);
    if (rc != 0)
        return fail(QString::fromLocal8Bit(tjGetErrorStr2(handle.get())));

    // Written aside and renamed, so a failed write never leaves half a picture.
    QSaveFile out(jpegFile);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    out.write(reinterpret_cast<const char *>(jpeg.get()), qint64(size));
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

QRect NormalizeRect(const QRect &rect)
{
    const int left = std::min(rect.left(), rect.right());
    const int right = std::max(rect.left(), rect.right());
    const int top = std::min(rect.top(), rect.bottom());
    const int bottom = std::max(rect.top(), rect.bottom());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
