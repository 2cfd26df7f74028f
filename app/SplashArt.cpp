/*
 * Paints two pictures entirely with QPainter, with no image files. quillonEmblem draws a
 * bidding-paddle emblem on a transparent square, designed at 256 units and scaled to the requested
 * size. splashPicture draws a fixed 500 × 320 opaque card: a gradient ground, a glow with rings, a
 * gold frame, the emblem, title texts and a footer band. No state is shared between calls.
 */
#include "app/SplashArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <utility>

namespace {

// The splash window keys out pure white, so every light tone here is a
// slightly warm off-white.
const QColor kIvory(0xf6, 0xee, 0xda);
const QColor kGoldLight(0xf4, 0xd8, 0x8a);
const QColor kGold(0xd9, 0xa8, 0x45);
const QColor kGoldDark(0xa8, 0x7a, 0x26);

// Pixel sizes keep text the same size relative to the image whatever the screen's DPI.
QFont pixelFont(const QString &family, int pixelSize, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Text as a path, with its left edge at x and its baseline at y.
QPainterPath textPath(const QFont &font, const QString &text, qreal x, qreal y)
{
    QPainterPath path;
    path.addText(x, y, font, text);
    return path;
}

// Paints the emblem in a 256 × 256 design space: a bidding paddle raised
// with a slight lean, its handle straight below the head.
void paintEmblem(QPainter &p)
{
    // The head's centre and radius also place the handle and ferrule, so moving the head moves
    // them too.
    const QPointF centre(128, 86);
    const qreal radius = 68;
    // Rotates by 12 degrees about the middle of the design space; everything drawn afterwards
    // leans with it.
    p.translate(128, 128);
    p.rotate(-12);
    p.translate(-128, -128);

    // Handle, drawn first so the paddle head covers its root.
    const QRectF handleRect(113, centre.y() + radius - 24, 30, 244 - (centre.y() + radius - 24));
    QPainterPath handle;
    handle.addRoundedRect(handleRect, 13, 13);

    QPainterPath head;
    head.addEllipse(centre, radius, radius);
    // The union is stroked once, so the shadow does not darken where head and handle overlap.
    const QPainterPath silhouette = head.united(handle);

    // Soft drop shadow: the silhouette stroked ever wider and fainter.
    p.save();
    p.translate(6, 6);
    p.setBrush(Qt::NoBrush);
    // Six strokes from 15 down to 2.5 units wide, each with alpha 14, stack up darker towards the
    // shape and give a soft edge. The fill with alpha 60 follows.
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(QColor(40, 20, 10, 14), i * 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(silhouette);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 20, 10, 60));
    p.drawPath(silhouette);
    p.restore();

    // Wooden handle with a wrapped grip and a brass ferrule.
    QLinearGradient wood(handleRect.left(), 0, handleRect.right(), 0);
    wood.setColorAt(0.0, QColor(0x6e, 0x3c, 0x1c));
    wood.setColorAt(0.35, QColor(0xb9, 0x76, 0x40));
    wood.setColorAt(0.6, QColor(0x9c, 0x5c, 0x2c));
    wood.setColorAt(1.0, QColor(0x55, 0x2d, 0x14));
    p.setPen(QPen(QColor(0x4a, 0x26, 0x10), 1.5));
    p.setBrush(wood);
    p.drawPath(handle);

    QPainterPath grip;
    // The grip covers the handle from y 186 to its bottom at 244.
    grip.addRoundedRect(QRectF(handleRect.left(), 186, handleRect.width(), handleRect.bottom() - 186), 13, 13);
    QLinearGradient leather(handleRect.left(), 0, handleRect.right(), 0);
    leather.setColorAt(0.0, QColor(0x3a, 0x1d, 0x10));
    leather.setColorAt(0.4, QColor(0x6a, 0x36, 0x1e));
    leather.setColorAt(1.0, QColor(0x2c, 0x15, 0x0a));
    p.setBrush(leather);
    p.setPen(Qt::NoPen);
    p.drawPath(grip);
    p.save();
    p.setClipPath(grip);
    p.setPen(QPen(QColor(0x1e, 0x0e, 0x06, 150), 1.6));
    // The diagonal lines run from y 180 to past 256 and extend one unit beyond each side; clipping
    // to the grip trims them. Each falls 8 units across the handle, 7 units apart.
    for (qreal y = 180; y < 256; y += 7)
        p.drawLine(QPointF(handleRect.left() - 1, y), QPointF(handleRect.right() + 1, y + 8));
    p.restore();

    QLinearGradient brass(handleRect.left() - 3, 0, handleRect.right() + 3, 0);
    brass.setColorAt(0.0, QColor(0x8a, 0x62, 0x1c));
    brass.setColorAt(0.4, kGoldLight);
    brass.setColorAt(1.0, QColor(0x7a, 0x55, 0x16));
    p.setBrush(brass);
    p.setPen(QPen(QColor(0x5e, 0x40, 0x10), 1));
    // The ferrule spans y 150 to 165 (86 + 68 − 4 = 150) and sits 3 units wider than the handle on
    // each side.
    p.drawRoundedRect(QRectF(handleRect.left() - 3, centre.y() + radius - 4, handleRect.width() + 6, 15), 3, 3);

    // Paddle head: lacquered red with a gold rim.
    QRadialGradient lacquer(centre + QPointF(-26, -30), radius * 1.35);
    lacquer.setColorAt(0.0, QColor(0xe4, 0x5a, 0x44));
    lacquer.setColorAt(0.55, QColor(0xb3, 0x2a, 0x1c));
    lacquer.setColorAt(1.0, QColor(0x6e, 0x12, 0x0a));
    p.setBrush(lacquer);
    QLinearGradient rim(centre.x() - radius, centre.y() - radius, centre.x() + radius, centre.y() + radius);
    rim.setColorAt(0.0, kGoldLight);
    rim.setColorAt(0.5, kGold);
    rim.setColorAt(1.0, kGoldDark);
    // The 7-unit rim is centred on the circle, so half of it lies outside the radius.
    p.setPen(QPen(QBrush(rim), 7));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xf6, 0xe2, 0xb0, 110), 1.5));
    p.drawEllipse(centre, radius - 9, radius - 9);

    // Gloss on the upper left of the head.
    p.save();
    // Clipping keeps the gloss ellipse, which is offset upward, inside the head.
    p.setClipPath(head);
    QRadialGradient gloss(centre + QPointF(-34, -46), radius);
    gloss.setColorAt(0.0, QColor(0xff, 0xf4, 0xe0, 60));
    gloss.setColorAt(1.0, QColor(0xff, 0xf4, 0xe0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(centre + QPointF(-30, -40), radius * 0.9, radius * 0.7);
    p.restore();

    // The "Q", centred on the head.
    const QFont qFont = pixelFont(QStringLiteral("Noto Serif CJK SC"), 106, true);
    QPainterPath q;
    // The glyph is laid out at the origin and then centred by its bounding box; the −2 lifts it
    // slightly.
    q.addText(0, 0, qFont, QStringLiteral("Q"));
    const QRectF qBox = q.boundingRect();
    q.translate(centre.x() - qBox.center().x(), centre.y() - qBox.center().y() - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x08, 0x04, 130));
    // A dark copy offset by (3, 4) is drawn first, as a shadow behind the glyph.
    p.drawPath(q.translated(3, 4));
    QLinearGradient ivory(0, centre.y() - 50, 0, centre.y() + 50);
    ivory.setColorAt(0.0, QColor(0xfb, 0xf3, 0xe0));
    ivory.setColorAt(1.0, QColor(0xe8, 0xd2, 0xa0));
    p.setBrush(ivory);
    p.setPen(QPen(QColor(0x8c, 0x5a, 0x14), 1.2));
    p.drawPath(q);
}

} // namespace

QImage quillonEmblem(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // Everything outside the emblem stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Scales the design space to the image; a size of 328 gives a factor of 1.28125.
    p.scale(size / 256.0, size / 256.0);
    paintEmblem(p);
    p.end();
    return img;
}

QImage splashPicture()
{
    const int w = 500;
    const int h = 320;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Deep navy ground with a warm glow behind the emblem.
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0.0, QColor(0x10, 0x1e, 0x36));
    ground.setColorAt(0.55, QColor(0x1b, 0x33, 0x55));
    ground.setColorAt(1.0, QColor(0x0d, 0x18, 0x2c));
    // The ground covers the whole image, which is needed because RGB32 has no alpha.
    p.fillRect(img.rect(), ground);

    const QPointF glowCentre(112, 146);
    // The glow fades from alpha 90 at the centre to 0 at radius 170.
    QRadialGradient glow(glowCentre, 170);
    glow.setColorAt(0.0, QColor(0xd9, 0xa0, 0x3c, 90));
    glow.setColorAt(0.6, QColor(0xd9, 0xa0, 0x3c, 18));
    glow.setColorAt(1.0, QColor(0xd9, 0xa0, 0x3c, 0));
    p.fillRect(img.rect(), glow);

    p.setBrush(Qt::NoBrush);
    // Three rings at radius 98, 128 and 162, each fainter than the last.
    for (const auto &[r, alpha] : {std::pair{98, 40}, std::pair{128, 26}, std::pair{162, 16}}) {
        p.setPen(QPen(QColor(0xe2, 0xb0, 0x4a, alpha), 1));
        p.drawEllipse(glowCentre, r, r);
    }

    // A double gold frame.
    p.setPen(QPen(QColor(0xe2, 0xb0, 0x4a, 170), 1));
    // The .5 offsets put the 1-pixel lines on pixel centres so they stay sharp. The outer frame is
    // inset 8 pixels and the inner one 12.
    p.drawRect(QRectF(8.5, 8.5, w - 17, h - 17));
    p.setPen(QPen(QColor(0xe2, 0xb0, 0x4a, 70), 1));
    p.drawRect(QRectF(12.5, 12.5, w - 25, h - 25));

    // The emblem is rendered at 328 pixels and drawn into a 164-pixel box. The halving, with
    // SmoothPixmapTransform on, smooths its edges.
    p.drawImage(QRectF(30, 64, 164, 164), quillonEmblem(328));

    // Title: "Quillon" in gold, the system name in ivory beneath it.
    const qreal textLeft = 212;
    const QPainterPath brand = textPath(pixelFont(QStringLiteral("Noto Serif CJK SC"), 46, true),
                                        QStringLiteral("Quillon"), textLeft, 112);
    // The gradient runs from y 70 to 114, covering the glyphs above the baseline at 112.
    QLinearGradient goldText(0, 70, 0, 114);
    goldText.setColorAt(0.0, kGoldLight);
    goldText.setColorAt(1.0, QColor(0xc4, 0x8e, 0x2a));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    // A translucent black copy offset by (2, 2) serves as the shadow.
    p.drawPath(brand.translated(2, 2));
    p.setBrush(goldText);
    p.drawPath(brand);

    const QFont nameFont = pixelFont(QStringLiteral("Noto Sans CJK SC"), 29, true);
    p.setFont(nameFont);
    // The name is drawn twice: the shadow first, offset by (2, 2), then the ivory text on top.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QPointF(textLeft + 2, 158), QStringLiteral("拍卖现场管理系统"));
    p.setPen(kIvory);
    p.drawText(QPointF(textLeft, 156), QStringLiteral("拍卖现场管理系统"));

    // The rule fades from gold to transparent between x 212 and 476.
    QLinearGradient rule(textLeft, 0, w - 24, 0);
    rule.setColorAt(0.0, QColor(0xe2, 0xb0, 0x4a, 230));
    rule.setColorAt(1.0, QColor(0xe2, 0xb0, 0x4a, 0));
    p.setPen(QPen(QBrush(rule), 1.5));
    p.drawLine(QPointF(textLeft, 176), QPointF(w - 24, 176));

    QFont subtitle = pixelFont(QStringLiteral("Noto Sans CJK SC"), 18, false);
    // Adds 5 pixels between characters.
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    p.setFont(subtitle);
    p.setPen(QColor(0xdc, 0xc6, 0x92));
    p.drawText(QPointF(textLeft, 208), QStringLiteral("企业形象展示终端"));

    // Footer band: version on the left, a start-up note on the right.
    p.fillRect(QRectF(13, h - 50, w - 26, 37), QColor(0, 0, 0, 70));
    p.setPen(QPen(QColor(0xe2, 0xb0, 0x4a, 90), 1));
    p.drawLine(QPointF(13, h - 50.5), QPointF(w - 13, h - 50.5));
    const QFont small = pixelFont(QStringLiteral("Noto Sans CJK SC"), 13, false);
    p.setFont(small);
    p.setPen(QColor(0xbf, 0xca, 0xda));
    p.drawText(QRectF(28, h - 50, 220, 37), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("版本 V") + QStringLiteral(QUILLON_VERSION));
    p.setPen(QColor(0x93, 0xa4, 0xbc));
    // This text box spans x 252 to 472, so the note ends 28 pixels from the right edge, matching
    // the left margin.
    p.drawText(QRectF(w - 248, h - 50, 220, 37), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("正在启动，请稍候…"));
    p.end();
    return img;
}
