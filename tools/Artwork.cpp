#include "tools/Artwork.h"

#include <QPainter>

namespace Artwork {

QImage mainBackground(int n)
{
    QImage img(999, 656, QImage::Format_RGB32);
    img.fill(Qt::white);
    Q_UNUSED(n);
    return img;
}

QImage icon()
{
    QImage img(256, 256, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

void writeAll(const QString &imgDir, QStringList &problems)
{
    for (int n = 1; n <= 4; ++n) {
        const QString file = imgDir + QStringLiteral("MainBack%1.BMP").arg(n);
        if (!mainBackground(n).save(file, "BMP"))
            problems << QStringLiteral("cannot write %1").arg(file);
    }
    if (!icon().save(imgDir + QStringLiteral("quillon.png"), "PNG"))
        problems << QStringLiteral("cannot write the icon");
}

} // namespace Artwork
