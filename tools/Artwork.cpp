/*
 * Paints the program's artwork in code and writes it into an image folder. This covers four 999 by
 * 656 backgrounds, one per skin index 1 to 4, the emblem icon, a check mark and three chevrons per
 * skin, and a two-second applause sound. The backgrounds share glow, hill, fillHill and bandRule,
 * and glow clips itself below kBand. Every random generator has a fixed seed, so each run gives
 * identical pixels and samples, but adding or reordering draws from one generator changes
 * everything drawn after it. writeAll renders and saves everything, collecting failures instead of
 * stopping.
 */
#include "tools/Artwork.h"

#include "app/SplashArt.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Artwork {
namespace {

// Pixel size of every background; hill and fillHill close their shapes at these edges.
constexpr int kWidth = 999;
constexpr int kHeight = 656;
// The banner and the navigation row sit on the top band; nothing but a
// smooth gradient may be painted there.
constexpr int kBand = 110;

// A thin line closing the top band, fading out towards both ends.
void bandRule(QPainter &p, const QColor &c)
{
    // Alpha 0 at both ends and full colour from 20% to 80% of the width, that is solid from about
    // x 200 to x 799.
    QLinearGradient g(0, 0, kWidth, 0);
    QColor clear = c;
    clear.setAlpha(0);
    g.setColorAt(0.0, clear);
    g.setColorAt(0.2, c);
    g.setColorAt(0.8, c);
    g.setColorAt(1.0, clear);
    p.setPen(QPen(QBrush(g), 1.2));
    // At y 108.5 the 1.2-pixel line lies within the last rows of the band.
    p.drawLine(QPointF(0, kBand - 1.5), QPointF(kWidth, kBand - 1.5));
}

void glow(QPainter &p, QPointF centre, qreal radius, QColor c)
{
    p.save();
    // The clip keeps the glow out of the band: the desert glow at y 250 with radius 280 would
    // otherwise reach above y 0.
    p.setClipRect(QRect(0, kBand, kWidth, kHeight - kBand));
    QRadialGradient g(centre, radius);
    // c is a copy, so making it transparent for the outer stop leaves the caller's colour alone.
    g.setColorAt(0.0, c);
    c.setAlpha(0);
    g.setColorAt(1.0, c);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

// A closed band from a smooth top edge through (x, y) points down to the
// bottom of the picture.
QPainterPath hill(const std::vector<QPointF> &ridge)
{
    // ridge must not be empty; the shape runs from the bottom-left corner up to the first ridge
    // point and, after the last, down to the bottom-right corner; every caller's ridge spans x 0
    // to 999.
    QPainterPath path(QPointF(0, kHeight));
    path.lineTo(ridge.front());
    for (size_t i = 1; i < ridge.size(); ++i) {
        const QPointF a = ridge[i - 1];
        const QPointF b = ridge[i];
        const qreal dx = (b.x() - a.x()) / 2;
        // Both control points sit halfway across at the height of their own end, so the curve is
        // level at every ridge point; from (0, 395) to (260, 350) they are (130, 395) and (130,
        // 350).
        path.cubicTo(QPointF(a.x() + dx, a.y()), QPointF(b.x() - dx, b.y()), b);
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    return path;
}

void fillHill(QPainter &p, const QPainterPath &path, const QColor &top, const QColor &bottom, const QColor &ridge)
{
    const QRectF box = path.boundingRect();
    // The gradient spans from the ridge's highest point to the picture's bottom, so the top colour
    // shows at the crest whatever the hill's height.
    QLinearGradient g(0, box.top(), 0, kHeight);
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    if (ridge.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ridge, 2));
        // Only the ridge, not the sides and the bottom edge.
        p.save();
        // The clip excludes the outermost pixel column on each side and the last two rows, where
        // the path's straight sides and bottom run, so only the ridge gets stroked.
        p.setClipRect(QRectF(1, 0, kWidth - 2, kHeight - 2));
        p.drawPath(path);
        p.restore();
    }
}

QImage desert()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(0xf8, 0xec, 0xcf));
    // The stop at kBand / kHeight, about 0.168, ends the band's part of the gradient exactly at
    // the band's lower edge.
    sky.setColorAt(double(kBand) / kHeight, QColor(0xf2, 0xde, 0xb0));
    sky.setColorAt(0.55, QColor(0xf0, 0xd2, 0x9a));
    sky.setColorAt(1.0, QColor(0xe9, 0xc2, 0x80));
    p.fillRect(img.rect(), sky);
    glow(p, QPointF(800, 250), 280, QColor(0xff, 0xf0, 0xc8, 150));
    glow(p, QPointF(800, 250), 60, QColor(0xff, 0xf6, 0xdc, 170));

    // Painted far to near, so each later dune covers the lower part of the one before.
    const QPainterPath far = hill({{0, 395}, {260, 350}, {560, 392}, {820, 338}, {999, 372}});
    fillHill(p, far, QColor(0xe6, 0xbd, 0x7f), QColor(0xd8, 0xa4, 0x60), QColor(0xfb, 0xe6, 0xbf, 150));
    const QPainterPath mid = hill({{0, 470}, {190, 432}, {470, 488}, {760, 428}, {999, 470}});
    fillHill(p, mid, QColor(0xd8, 0x9e, 0x58), QColor(0xbd, 0x7d, 0x3b), QColor(0xf6, 0xd5, 0x9e, 150));
    const QPainterPath near = hill({{0, 560}, {300, 522}, {610, 575}, {860, 535}, {999, 552}});
    fillHill(p, near, QColor(0xb8, 0x77, 0x38), QColor(0x8a, 0x53, 0x25), QColor(0xe8, 0xb4, 0x72, 140));

    // Wind ripples: short, gently bowed strokes scattered over the nearer dunes.
    QRandomGenerator wind(3);
    for (const QPainterPath *dune : {&mid, &near}) {
        p.save();
        // Clipping to each dune keeps its ripples inside it; x spans from 50 pixels left of the
        // picture to 50 past its right edge, so strokes can enter from either side.
        p.setClipPath(*dune);
        p.setBrush(Qt::NoBrush);
        const QRectF box = dune->boundingRect();
        for (int i = 0; i < 120; ++i) {
            const qreal x = wind.bounded(double(kWidth + 100)) - 50;
            // y runs from 10 below the dune's crest to 10 below the picture's bottom; the clip
            // discards what falls outside the dune.
            const qreal y = box.top() + 10 + wind.bounded(kHeight - box.top());
            const qreal len = 50 + wind.bounded(130.0);
            const qreal bow = 3 + wind.bounded(5.0);
            QPainterPath ripple(QPointF(x, y));
            ripple.cubicTo(QPointF(x + len * 0.3, y - bow), QPointF(x + len * 0.7, y + bow * 0.4),
                           QPointF(x + len, y - bow * 0.3));
            const bool light = wind.bounded(3) == 0;
            p.setPen(QPen(light ? QColor(0xff, 0xe6, 0xbc, 45) : QColor(0x6b, 0x40, 0x18, 26), 1.0));
            p.drawPath(ripple);
        }
        p.restore();
    }

    // Fine sand grain below the band.
    QRandomGenerator rng(1);
    for (int i = 0; i < 9000; ++i) {
        const int x = rng.bounded(kWidth);
        // Grains fall between y 150 and y 655, 40 rows clear of the band's edge.
        const int y = kBand + 40 + rng.bounded(kHeight - kBand - 40);
        p.setPen(rng.bounded(2) ? QColor(0x7a, 0x4a, 0x1c, 22) : QColor(0xff, 0xf0, 0xd0, 30));
        p.drawPoint(x, y);
    }
    bandRule(p, QColor(0x9a, 0x62, 0x2c, 110));
    p.end();
    return img;
}

QImage night()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(0x0f, 0x17, 0x28));
    sky.setColorAt(double(kBand) / kHeight, QColor(0x13, 0x1e, 0x35));
    sky.setColorAt(0.6, QColor(0x1c, 0x2b, 0x49));
    sky.setColorAt(1.0, QColor(0x25, 0x36, 0x58));
    p.fillRect(img.rect(), sky);

    // A faint band of the milky way, kept below the top band.
    p.save();
    p.setClipRect(QRect(0, kBand + 10, kWidth, kHeight));
    p.translate(520, 330);
    p.rotate(-14);
    // After translating to (520, 330), turning 14 degrees counter-clockwise and scaling heights by
    // 0.18, the 560-pixel circle becomes a tilted streak about 101 pixels tall; the clip starts 10
    // rows below the band.
    p.scale(1.0, 0.18);
    QRadialGradient milky(QPointF(0, 0), 560);
    milky.setColorAt(0.0, QColor(0x8c, 0xa6, 0xe0, 50));
    milky.setColorAt(0.5, QColor(0x8c, 0xa6, 0xe0, 22));
    milky.setColorAt(1.0, QColor(0x8c, 0xa6, 0xe0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(milky);
    p.drawEllipse(QPointF(0, 0), 560, 560);
    p.restore();

    QRandomGenerator rng(7);
    for (int i = 0; i < 260; ++i) {
        const qreal x = rng.bounded(double(kWidth));
        const qreal y = rng.bounded(560.0);
        // Stars may land in the band, where they stay small and faint (radius 0.5 to 1, alpha 40
        // to 89) against radius 0.4 to 1.6 and alpha 70 to 239 elsewhere.
        const bool inBand = y < kBand;
        const qreal r = inBand ? 0.5 + rng.bounded(0.5) : 0.4 + rng.bounded(1.2);
        const int alpha = inBand ? 40 + rng.bounded(50) : 70 + rng.bounded(170);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0xee, 0xff, alpha));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    for (const QPointF &star : {QPointF(130, 190), QPointF(410, 160), QPointF(640, 250), QPointF(300, 330),
                                QPointF(940, 300)}) {
        glow(p, star, 9, QColor(0xdc, 0xe6, 0xff, 120));
        p.setPen(QPen(QColor(0xee, 0xf2, 0xff, 150), 0.8));
        p.drawLine(star - QPointF(7, 0), star + QPointF(7, 0));
        p.drawLine(star - QPointF(0, 7), star + QPointF(0, 7));
    }

    // Crescent moon.
    const QPointF moon(862, 196);
    glow(p, moon, 120, QColor(0xf0, 0xe4, 0xbc, 45));
    QPainterPath disc;
    disc.addEllipse(moon, 34, 34);
    QPainterPath bite;
    bite.addEllipse(moon + QPointF(15, -9), 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf3, 0xe8, 0xc4));
    // Subtracting a circle of radius 30, offset 15 right and 9 up, from the 34-radius disc leaves
    // a crescent thickest on its lower left.
    p.drawPath(disc.subtracted(bite));

    // Two layers of city skyline with a few lit windows.
    QRandomGenerator city(11);
    for (int layer = 0; layer < 2; ++layer) {
        // Layer 0 is the lighter, taller row behind (80 to 199 pixels high); layer 1 is the
        // darker, lower row in front (40 to 134), painted second so it covers the first.
        const QColor body = layer == 0 ? QColor(0x17, 0x23, 0x3b) : QColor(0x0b, 0x12, 0x20);
        const int base = kHeight;
        // Starting 10 pixels left lets the first building run off the edge; the loop stops once
        // the next building would start at or past kWidth, so the last may extend beyond the right
        // edge.
        int x = -10;
        while (x < kWidth) {
            const int bw = 28 + city.bounded(50);
            const int bh = layer == 0 ? 80 + city.bounded(120) : 40 + city.bounded(95);
            const QRect b(x, base - bh, bw, bh);
            p.fillRect(b, body);
            // Every front building gets windows, and on average one back building in three; each
            // slot, spaced 9 across and 11 down, is lit with a chance of one in nine.
            if (layer == 1 || city.bounded(3) == 0) {
                for (int wy = b.top() + 8; wy < base - 8; wy += 11) {
                    for (int wx = b.left() + 6; wx < b.right() - 6; wx += 9) {
                        if (city.bounded(9) == 0)
                            p.fillRect(QRect(wx, wy, 4, 5),
                                       QColor(0xff, 0xd2, 0x7a, layer == 1 ? 200 : 110));
                    }
                }
            }
            x += bw + (layer == 0 ? city.bounded(20) : 2 + city.bounded(6));
        }
    }
    bandRule(p, QColor(0x7c, 0x9c, 0xd8, 90));
    p.end();
    return img;
}

void cloud(QPainter &p, QPointF at, qreal scale, int alpha)
{
    // Five overlapping ellipses around the origin are united into one outline, then scaled and
    // placed by the painter's transform.
    const QList<QRectF> puffs = {QRectF(-70, -18, 140, 44), QRectF(-48, -44, 64, 60), QRectF(-10, -58, 76, 74),
                                 QRectF(40, -34, 56, 48), QRectF(-92, -10, 60, 34)};
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    QPainterPath shape;
    for (const QRectF &r : puffs) {
        QPainterPath puff;
        puff.addEllipse(r);
        shape = shape.united(puff);
    }
    QLinearGradient shade(0, -60, 0, 30);
    shade.setColorAt(0.0, QColor(255, 255, 255, alpha));
    shade.setColorAt(1.0, QColor(0xdc, 0xec, 0xfa, alpha));
    p.setPen(Qt::NoPen);
    // A shadow at a sixth of the alpha, shifted 4 right and 6 down, goes under the body; alpha 240
    // gives a shadow alpha of 40.
    p.setBrush(QColor(0x6a, 0x9c, 0xcc, alpha / 6));
    p.drawPath(shape.translated(4, 6));
    p.setBrush(shade);
    p.drawPath(shape);
    p.restore();
}

QImage sky()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient air(0, 0, 0, kHeight);
    air.setColorAt(0.0, QColor(0x2a, 0x7f, 0xcf));
    air.setColorAt(double(kBand) / kHeight, QColor(0x3a, 0x91, 0xdc));
    air.setColorAt(0.5, QColor(0x77, 0xb8, 0xec));
    air.setColorAt(1.0, QColor(0xd2, 0xea, 0xfb));
    p.fillRect(img.rect(), air);
    const QPointF sun(872, 215);
    glow(p, sun, 260, QColor(0xff, 0xfb, 0xe6, 80));
    glow(p, sun, 46, QColor(0xff, 0xfb, 0xea, 210));

    // Light rays from the sun, only those that stay clear of the band.
    p.save();
    p.translate(sun);
    // Starting at -30 and adding 30 before each ray gives rays at 0, 30 and on to 180 degrees;
    // rotation is clockwise on screen, so they point right, down and left, never up into the band;
    // the 0-degree ray spans y 189 to 241 at its widest.
    p.rotate(-30);
    for (int i = 0; i < 7; ++i) {
        p.rotate(30);
        QPainterPath ray;
        ray.moveTo(50, -4);
        ray.lineTo(420, -26);
        ray.lineTo(420, 26);
        ray.lineTo(50, 4);
        ray.closeSubpath();
        QLinearGradient fade(50, 0, 420, 0);
        fade.setColorAt(0.0, QColor(255, 255, 240, 34));
        fade.setColorAt(1.0, QColor(255, 255, 240, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(fade);
        p.drawPath(ray);
    }
    p.restore();

    cloud(p, QPointF(170, 240), 1.0, 235);
    cloud(p, QPointF(520, 200), 0.7, 200);
    cloud(p, QPointF(700, 330), 1.25, 240);
    cloud(p, QPointF(320, 420), 0.85, 225);
    cloud(p, QPointF(90, 520), 1.1, 230);
    cloud(p, QPointF(930, 470), 0.9, 220);

    const QPainterPath hills = hill({{0, 600}, {220, 575}, {480, 602}, {760, 570}, {999, 592}});
    fillHill(p, hills, QColor(0xa9, 0xd3, 0xe6), QColor(0x8f, 0xc2, 0xd8), QColor(255, 255, 255, 90));
    bandRule(p, QColor(255, 255, 255, 120));
    p.end();
    return img;
}

QImage grass()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Here the band is its own darker gradient, and the meadow below it is filled separately.
    QLinearGradient band(0, 0, 0, kBand);
    band.setColorAt(0.0, QColor(0x2c, 0x74, 0x30));
    band.setColorAt(1.0, QColor(0x3c, 0x8a, 0x3a));
    p.fillRect(QRect(0, 0, kWidth, kBand), band);
    QLinearGradient meadowSky(0, kBand, 0, kHeight);
    meadowSky.setColorAt(0.0, QColor(0xcf, 0xe9, 0xb2));
    meadowSky.setColorAt(0.5, QColor(0xe4, 0xf2, 0xcc));
    meadowSky.setColorAt(1.0, QColor(0xd2, 0xe8, 0xb0));
    p.fillRect(QRect(0, kBand, kWidth, kHeight - kBand), meadowSky);
    // Soften the edge under the band.
    QLinearGradient shadow(0, kBand, 0, kBand + 26);
    shadow.setColorAt(0.0, QColor(0x1f, 0x55, 0x22, 55));
    shadow.setColorAt(1.0, QColor(0x1f, 0x55, 0x22, 0));
    p.fillRect(QRect(0, kBand, kWidth, 26), shadow);
    glow(p, QPointF(820, 230), 260, QColor(0xff, 0xfa, 0xd8, 150));

    const QPainterPath far = hill({{0, 430}, {250, 385}, {540, 425}, {800, 378}, {999, 410}});
    fillHill(p, far, QColor(0x9f, 0xcf, 0x78), QColor(0x86, 0xbd, 0x5f), QColor(0xe8, 0xf6, 0xd2, 140));
    const QPainterPath mid = hill({{0, 500}, {230, 470}, {520, 515}, {780, 462}, {999, 498}});
    fillHill(p, mid, QColor(0x77, 0xb5, 0x4e), QColor(0x5c, 0x9c, 0x3a), QColor(0xd6, 0xee, 0xb8, 140));
    const QPainterPath near = hill({{0, 580}, {320, 552}, {640, 592}, {880, 560}, {999, 575}});
    fillHill(p, near, QColor(0x55, 0x98, 0x36), QColor(0x37, 0x74, 0x24), QColor(0xbf, 0xe4, 0x9a, 120));

    // Grass blades along the bottom, far ones first.
    QRandomGenerator rng(5);
    struct Blade { QPointF root; qreal height; qreal lean; qreal width; QColor colour; };
    std::vector<Blade> blades;
    const QColor greens[] = {QColor(0x2f, 0x6d, 0x1f), QColor(0x44, 0x8a, 0x2c), QColor(0x5f, 0xa8, 0x3c),
                             QColor(0x7c, 0xbf, 0x4e), QColor(0x3a, 0x7e, 0x26)};
    for (int i = 0; i < 1500; ++i) {
        Blade b;
        // Roots lie within 64 pixels of the bottom, and height is 18 plus up to 52 times (1 −
        // depth / 90): a root at the bottom reaches up to 70 pixels, one 60 pixels up at most
        // about 35.
        b.root = QPointF(rng.bounded(double(kWidth + 20)) - 10, kHeight - rng.bounded(64.0));
        b.height = 18 + rng.bounded(52.0) * (1.0 - (kHeight - b.root.y()) / 90.0);
        b.lean = rng.bounded(36.0) - 18;
        b.width = 1.0 + rng.bounded(1.6);
        b.colour = greens[rng.bounded(5)];
        b.colour.setAlpha(170 + rng.bounded(80));
        blades.push_back(b);
    }
    // Sorted by root height so the higher, farther roots are drawn first and nearer blades overlap
    // them.
    std::sort(blades.begin(), blades.end(), [](const Blade &a, const Blade &b) { return a.root.y() < b.root.y(); });
    for (const Blade &b : blades) {
        QPainterPath blade(b.root);
        // The control point leans only a fifth as far as the tip, so each blade bends mostly near
        // its top.
        blade.quadTo(b.root + QPointF(b.lean * 0.2, -b.height * 0.6), b.root + QPointF(b.lean, -b.height));
        p.setPen(QPen(b.colour, b.width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(blade);
    }
    // A few small flowers.
    const QColor petals[] = {QColor(0xff, 0xf6, 0xd8), QColor(0xff, 0xd8, 0x4a), QColor(0xf6, 0xb8, 0xc8)};
    for (int i = 0; i < 46; ++i) {
        // The flowers continue the blades' generator, so changing the blade count moves every
        // flower.
        const QPointF c(rng.bounded(double(kWidth)), kHeight - 10 - rng.bounded(60.0));
        const QColor petal = petals[rng.bounded(3)];
        p.setPen(Qt::NoPen);
        p.setBrush(petal);
        for (int k = 0; k < 5; ++k) {
            const qreal a = k * 2.0 * std::numbers::pi / 5.0;
            p.drawEllipse(c + QPointF(2.6 * std::cos(a), 2.6 * std::sin(a)), 2.1, 2.1);
        }
        p.setBrush(QColor(0xe0, 0x8a, 0x1c));
        p.drawEllipse(c, 1.4, 1.4);
    }
    bandRule(p, QColor(0xd8, 0xf0, 0xb8, 130));
    p.end();
    return img;
}

enum class Arrow { Down, Up, Right };

// A chevron drawn at twice the size the skins show it, so it stays crisp.
QImage chevron(Arrow dir, const QColor &colour)
{
    const QSize size = dir == Arrow::Right ? QSize(12, 20) : QSize(20, 12);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF line;
    switch (dir) {
    case Arrow::Down:
        // Points stay 2.5 pixels from the edges so the round caps of the 2.6-pixel pen are not cut
        // off.
        line << QPointF(2.5, 2.5) << QPointF(10, 9.5) << QPointF(17.5, 2.5);
        break;
    case Arrow::Up:
        line << QPointF(2.5, 9.5) << QPointF(10, 2.5) << QPointF(17.5, 9.5);
        break;
    case Arrow::Right:
        line << QPointF(2.5, 2.5) << QPointF(9.5, 10) << QPointF(2.5, 17.5);
        break;
    }
    p.drawPolyline(line);
    p.end();
    return img;
}

QImage checkMark()
{
    QImage img(28, 28, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xff, 0xfd, 0xf6), 3.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF() << QPointF(6.5, 14.5) << QPointF(11.5, 19.5) << QPointF(21.5, 8.5));
    p.end();
    return img;
}

// The arrow colour of each skin, as in its style sheet.
QColor arrowColour(int n)
{
    // Any index other than 1 to 3 gets the fourth skin's colour.
    switch (n) {
    case 1:
        return QColor(0x6b, 0x44, 0x23);
    case 2:
        return QColor(0xb9, 0xc6, 0xda);
    case 3:
        return QColor(0x1a, 0x67, 0xa8);
    default:
        return QColor(0x34, 0x72, 0x1b);
    }
}

} // namespace

QImage mainBackground(int n)
{
    switch (n) {
    case 1:
        return desert();
    case 2:
        return night();
    case 3:
        return sky();
    case 4:
        return grass();
    // Any other index gives a null image, which writeAll never asks for.
    default:
        return {};
    }
}

QImage icon()
{
    return quillonEmblem(256);
}

QList<QPair<QString, QImage>> skinGlyphs()
{
    QList<QPair<QString, QImage>> out;
    // One check mark, then three arrows for each of skins 1 to 4: 13 entries, such as
    // "SkinArrowUp2.png".
    out.append({QStringLiteral("SkinCheck.png"), checkMark()});
    for (int n = 1; n <= 4; ++n) {
        const QColor c = arrowColour(n);
        out.append({QStringLiteral("SkinArrowDown%1.png").arg(n), chevron(Arrow::Down, c)});
        out.append({QStringLiteral("SkinArrowUp%1.png").arg(n), chevron(Arrow::Up, c)});
        out.append({QStringLiteral("SkinArrowRight%1.png").arg(n), chevron(Arrow::Right, c)});
    }
    return out;
}

QByteArray applauseWav()
{
    constexpr int rate = 22050;
    // Two seconds of mono 16-bit sound: 44100 samples in 88200 bytes.
    constexpr int samples = rate * 2;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    // Many hands: short bursts of noise with a fast decay, at random moments,
    // swelling in and dying away. A fixed seed keeps every installation alike.
    QList<float> mix(samples, 0.0f);
    quint32 seed = 20261213u;
    auto next = [&seed] {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, and the top 24 bits
        // divided by 2^24 give a value in [0, 1).
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int clap = 0; clap < 260; ++clap) {
        // The start leaves rate / 10 = 2205 samples of room, more than the longest clap (367 plus
        // up to 275, so 642 samples), so start + i stays inside mix.
        const int start = int(next() * (samples - rate / 10));
        const float loud = 0.25f + 0.35f * next();
        const int length = rate / 60 + int(next() * rate / 80);
        for (int i = 0; i < length; ++i) {
            // Each clap falls to e^-6, about 0.25% of its loudness, by its last sample.
            const float decay = std::exp(-6.0f * float(i) / float(length));
            // Overlapping claps add up and can exceed 1; the clamp below limits the sum.
            mix[start + i] += loud * decay * (next() * 2.0f - 1.0f);
        }
    }
    for (int i = 0; i < samples; ++i) {
        const float t = float(i) / float(samples);
        // Rises over the first eighth (0.25 s) and falls over the last third; at t = 0.05 it is
        // 0.4, at t = 0.9 it is 0.3.
        const float envelope = std::min(1.0f, t * 8.0f) * std::min(1.0f, (1.0f - t) * 3.0f);
        const float v = std::clamp(mix[i] * envelope, -1.0f, 1.0f);
        const qint16 s16 = qint16(v * 30000.0f);
        // Peaks are scaled to 30000 and each sample is stored low byte first.
        pcm[2 * i] = char(s16 & 0xff);
        pcm[2 * i + 1] = char((s16 >> 8) & 0xff);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&wav](quint16 v) {
        wav += char(v & 0xff);
        wav += char((v >> 8) & 0xff);
    };
    wav += "RIFF";
    // A 44-byte header: the RIFF size counts everything after its own field, 36 header bytes plus
    // the data.
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second are samples per second times 2; the block align below is 2 bytes and the
    // sample width 16 bits.
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    wav += pcm;
    return wav;
}

void writeAll(const QString &imgDir, QStringList &problems)
{
    {
        // imgDir must end with a separator, since file names are appended directly.
        QFile wav(imgDir + QStringLiteral("CJZS.wav"));
        const QByteArray bytes = applauseWav();
        // Each failure adds a message to problems and the remaining files are still written;
        // problems is only appended to, never cleared.
        if (!wav.open(QIODevice::WriteOnly | QIODevice::Truncate) || wav.write(bytes) != bytes.size())
            problems << QStringLiteral("cannot write %1").arg(wav.fileName());
    }
    for (int n = 1; n <= 4; ++n) {
        const QString file = imgDir + QStringLiteral("MainBack%1.BMP").arg(n);
        if (!mainBackground(n).save(file, "BMP"))
            problems << QStringLiteral("cannot write %1").arg(file);
    }
    if (!icon().save(imgDir + QStringLiteral("quillon.png"), "PNG"))
        problems << QStringLiteral("cannot write the icon");
    for (const auto &[name, glyph] : skinGlyphs()) {
        if (!glyph.save(imgDir + name, "PNG"))
            problems << QStringLiteral("cannot write %1").arg(imgDir + name);
    }
}

} // namespace Artwork
