/*
 * Helpers for a looping picture show: the picture folder is remembered in a one-line text file,
 * the folder's pictures are listed, and the position steps through them with wrap-around.
 * paintTransition draws one frame of the change from one picture to the next. It letterboxes both
 * pictures to the canvas with fitted, then shows the new one over the old by offset, opacity,
 * size, clip rectangle or clip region (slats, checker) for a progress from 0 to 1. Nothing is kept
 * between calls, so the caller supplies the progress for each frame.
 */
#include "display/AdLoop.h"

#include "app/AppPaths.h"
#include "app/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace AdLoop {

// The remembered folder lives in the help folder under a fixed file name.
QString lastPathFile()
{
    return AppPaths::helpDir() + QStringLiteral("LastGGPath.Txt");
}

// Backslashes become slashes, surplus trailing slashes are dropped and exactly one is added.
// "C:\ads\\" gives "C:/ads/", "///" gives "/" and an all-blank string stays empty.
QString withTrailingSlash(const QString &folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (f.isEmpty())
        return f;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f != QLatin1String("/"))
        f += QLatin1Char('/');
    return f;
}

// Only the first line counts. A missing or unreadable file gives an empty string, as does an empty
// first line.
QString readLastPath(const QString &file)
{
    if (!QFileInfo::exists(file))
        return {};
    bool ok = false;
    const QString text = readTextFile(file, &ok);
    if (!ok)
        return {};
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    return withTrailingSlash(first);
}

bool writeLastPath(const QString &folder, const QString &file)
{
    return writeTextFile(file, withTrailingSlash(folder) + QLatin1Char('\n'));
}

// Returns bare file names, not paths, of readable files only, sorted by name without regard to
// case. An empty or missing folder gives an empty list.
QStringList pictureFiles(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    // Name filters match regardless of letter case unless asked otherwise.
    const QStringList filters{QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                              QStringLiteral("*.png")};
    return dir.entryList(filters, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

// Keeps the seconds per picture within kMinInterval..kMaxInterval.
int clampInterval(int seconds)
{
    return std::clamp(seconds, kMinInterval, kMaxInterval);
}

// Wraps to 0 after the last picture, so pos 4 of 5 gives 0. A negative step result or a count of
// zero or less also gives 0.
int nextIndex(int pos, int count)
{
    if (count <= 0)
        return 0;
    const int next = pos + 1;
    return (next >= count || next < 0) ? 0 : next;
}

// Both this and randomTransition turn each integer below kTransitionCount into a Transition, so
// they rely on the enum running from 0 in steps of one.
QList<Transition> allTransitions()
{
    QList<Transition> all;
    for (int i = 0; i < kTransitionCount; ++i)
        all << Transition(i);
    return all;
}

QString transitionName(Transition t)
{
    switch (t) {
    case Transition::Fade: return QStringLiteral("fade");
    case Transition::SlideFromLeft: return QStringLiteral("slide-from-left");
    case Transition::SlideFromRight: return QStringLiteral("slide-from-right");
    case Transition::SlideFromTop: return QStringLiteral("slide-from-top");
    case Transition::SlideFromBottom: return QStringLiteral("slide-from-bottom");
    case Transition::PushLeft: return QStringLiteral("push-left");
    case Transition::PushUp: return QStringLiteral("push-up");
    case Transition::WipeLeft: return QStringLiteral("wipe-left");
    case Transition::WipeRight: return QStringLiteral("wipe-right");
    case Transition::WipeTop: return QStringLiteral("wipe-top");
    case Transition::WipeBottom: return QStringLiteral("wipe-bottom");
    case Transition::ZoomIn: return QStringLiteral("zoom-in");
    case Transition::BlindsHorizontal: return QStringLiteral("blinds-horizontal");
    case Transition::BlindsVertical: return QStringLiteral("blinds-vertical");
    case Transition::Checkerboard: return QStringLiteral("checkerboard");
    case Transition::CircleIris: return QStringLiteral("circle-iris");
    }
    return QString();
}

Transition randomTransition(QRandomGenerator &rng)
{
    return Transition(rng.bounded(kTransitionCount));
}

// Scales the picture to fit inside the canvas while keeping its aspect ratio, then centres it. An
// 800x600 picture on 1920x1080 gives 1440x1080 at x 240, y 0. An empty size on either side gives
// an empty rect.
QRect fittedRect(const QSize &picture, const QSize &canvas)
{
    if (picture.isEmpty() || canvas.isEmpty())
        return {};
    const QSize size = picture.scaled(canvas, Qt::KeepAspectRatio);
    return QRect(QPoint((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2), size);
}

// An opaque RGB32 picture that already has the canvas size is returned as it is. Any other picture
// is drawn onto a black canvas, so the bars around it are black.
QImage fitted(const QImage &picture, const QSize &canvas)
{
    if (picture.size() == canvas && !picture.hasAlphaChannel() && picture.format() == QImage::Format_RGB32)
        return picture;
    QImage out(canvas, QImage::Format_RGB32);
    out.fill(Qt::black);
    const QRect target = fittedRect(picture.size(), canvas);
    if (!target.isEmpty()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
    }
    return out;
}

namespace {

// Slats and squares: how many there are across the canvas.
constexpr int kBlinds = 12;
constexpr int kCheckerCell = 64;

// Rounds to the nearest pixel: 1920 at 0.5 gives 960.
int part(int length, qreal progress)
{
    return int(std::lround(length * progress));
}

// The part of each slat already opened: slats of `slat` pixels along the
// axis, each open from its start for `open` pixels.
QRegion slats(const QSize &canvas, bool horizontal, qreal progress)
{
    // For a canvas 100 pixels high, each slat is (100 + 11) / 12 = 9 pixels. At progress 0.5 the
    // first ceil(4.5) = 5 pixels of each slat open, at starts 0, 9, ... 99, which makes twelve
    // slats.
    const int length = horizontal ? canvas.height() : canvas.width();
    const int slat = (length + kBlinds - 1) / kBlinds;
    const int open = int(std::ceil(slat * progress));
    QRegion region;
    if (open <= 0)
        return region;
    for (int start = 0; start < length; start += slat) {
        region += horizontal ? QRect(0, start, canvas.width(), open) : QRect(start, 0, open, canvas.height());
    }
    return region;
}

// The squares of one colour open in the first half, the others in the second.
QRegion checker(const QSize &canvas, qreal progress)
{
    // At progress 0.25, squares of one colour are 32 pixels open and the others 0. At 0.75 the
    // first are full at 64 and the others 32.
    const int firstOpen = int(std::ceil(kCheckerCell * std::clamp(progress * 2, 0.0, 1.0)));
    const int secondOpen = int(std::ceil(kCheckerCell * std::clamp(progress * 2 - 1, 0.0, 1.0)));
    QRegion region;
    for (int row = 0; row * kCheckerCell < canvas.height(); ++row) {
        for (int col = 0; col * kCheckerCell < canvas.width(); ++col) {
            const int open = (row + col) % 2 == 0 ? firstOpen : secondOpen;
            if (open > 0)
                region += QRect(col * kCheckerCell, row * kCheckerCell, open, kCheckerCell);
        }
    }
    return region;
}

} // namespace

// progress is clamped to 0..1, and every drawing is clipped to the canvas. The save/restore pair
// undoes the opacity, clips and hints, so the painter comes back as it was given.
void paintTransition(QPainter &painter, Transition t, const QImage &from, const QImage &to, qreal progress,
                     const QSize &canvas)
{
    const qreal p = std::clamp(progress, 0.0, 1.0);
    const QImage a = fitted(from, canvas);
    const QImage b = fitted(to, canvas);
    const int w = canvas.width();
    const int h = canvas.height();

    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), canvas));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The new picture drawn over the old one within a clip.
    const auto reveal = [&](const QRegion &region) {
        // The old picture is drawn whole first, so with an empty region (progress 0) only it
        // shows.
        painter.drawImage(0, 0, a);
        if (region.isEmpty())
            return;
        painter.save();
        painter.setClipRegion(region, Qt::IntersectClip);
        painter.drawImage(0, 0, b);
        painter.restore();
    };

    switch (t) {
    case Transition::Fade:
        painter.drawImage(0, 0, a);
        // The new picture is drawn over the old with an opacity equal to the progress.
        painter.setOpacity(p);
        painter.drawImage(0, 0, b);
        break;
    case Transition::SlideFromLeft:
        painter.drawImage(0, 0, a);
        // The new picture starts a full width off to the left and lands at x 0 when progress
        // reaches 1.
        painter.drawImage(part(w, p) - w, 0, b);
        break;
    case Transition::SlideFromRight:
        painter.drawImage(0, 0, a);
        painter.drawImage(w - part(w, p), 0, b);
        break;
    case Transition::SlideFromTop:
        painter.drawImage(0, 0, a);
        painter.drawImage(0, part(h, p) - h, b);
        break;
    case Transition::SlideFromBottom:
        painter.drawImage(0, 0, a);
        painter.drawImage(0, h - part(h, p), b);
        break;
    case Transition::PushLeft:
        // Both pictures move left together by the same offset, so they stay edge to edge.
        painter.drawImage(-part(w, p), 0, a);
        painter.drawImage(w - part(w, p), 0, b);
        break;
    case Transition::PushUp:
        painter.drawImage(0, -part(h, p), a);
        painter.drawImage(0, h - part(h, p), b);
        break;
    case Transition::WipeLeft:
        reveal(QRect(0, 0, part(w, p), h));
        break;
    case Transition::WipeRight:
        reveal(QRect(w - part(w, p), 0, part(w, p), h));
        break;
    case Transition::WipeTop:
        reveal(QRect(0, 0, w, part(h, p)));
        break;
    case Transition::WipeBottom:
        reveal(QRect(0, h - part(h, p), w, part(h, p)));
        break;
    case Transition::ZoomIn: {
        painter.drawImage(0, 0, a);
        // Grows the new picture from the centre up to the full canvas. At 0 it is empty and
        // skipped.
        const QSize size(part(w, p), part(h, p));
        if (!size.isEmpty())
            painter.drawImage(QRect(QPoint((w - size.width()) / 2, (h - size.height()) / 2), size), b);
        break;
    }
    case Transition::BlindsHorizontal:
        reveal(slats(canvas, true, p));
        break;
    case Transition::BlindsVertical:
        reveal(slats(canvas, false, p));
        break;
    case Transition::Checkerboard:
        reveal(checker(canvas, p));
        break;
    case Transition::CircleIris: {
        painter.drawImage(0, 0, a);
        // Half the diagonal, and a pixel more so the corners are in at the end.
        const qreal radius = p * (std::hypot(qreal(w), qreal(h)) / 2 + 1);
        if (radius > 0) {
            QPainterPath circle;
            circle.addEllipse(QPointF(w / 2.0, h / 2.0), radius, radius);
            painter.setClipPath(circle, Qt::IntersectClip);
            painter.drawImage(0, 0, b);
        }
        break;
    }
    }
    // Brings back the painter state saved at the start, including the opacity set by Fade and the
    // clip paths.
    painter.restore();
}

} // namespace AdLoop
