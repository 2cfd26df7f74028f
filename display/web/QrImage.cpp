/*
 * Encodes the text with libqrencode, letting it pick the smallest version that fits, and paints
 * each dark module as a scale-by-scale block, shifted by the quiet zone.
 */
#include "display/web/QrImage.h"

#include <QColor>

#include <qrencode.h>

QImage qrImage(const QString &text, int scale)
{
    if (text.isEmpty() || scale < 1)
        return {};
    const QByteArray utf8 = text.toUtf8();
    // Medium error correction: a phone reads it off a screen at an angle.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    constexpr int kQuiet = 4;
    // A version 1 code is 21 modules wide, so 29 with both margins; at scale 4 the image is 116
    // pixels square.
    const int modules = code->width + 2 * kQuiet;
    QImage image(modules * scale, modules * scale, QImage::Format_Mono);
    image.setColor(0, QColor(Qt::white).rgb());
    image.setColor(1, QColor(Qt::black).rgb());
    image.fill(0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte marks a dark module.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel((x + kQuiet) * scale + dx, (y + kQuiet) * scale + dy, 1);
            }
        }
    }
    QRcode_free(code);
    return image;
}
