/*
 * Paints display templates with QPainter at a given scale. render makes a 96-dpi RGB image and
 * hands it to DrawPaper. DrawPaper lays down, in order, the paper colour, the background fitted to
 * the window, the optional grid, every item with LabelType 0 with live texts substituted for
 * placeholders, and finally the lot picture on top. Each item goes through DrawAText, which picks
 * its font with itemFont, draws shadow and text, and writes the drawn extent into the item, which
 * DrawPaper copies back into the scene.
 */
#include "display/TemplateRenderer.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace TemplateRenderer {
namespace {

// Grid spacing in pixels; lines start one step in from the edge, so a 1024-wide window gets
// vertical lines from 10 to 1020.
constexpr int kGridStep = 10;

int scaled(int v, int scale)
{
    // Integer division truncates: a Left of 100 at scale 3 gives 33, and a scale of 0 or 1 leaves
    // values unchanged.
    return scale > 1 ? v / scale : v;
}

// A line drawn with its top-left corner at (x, y).
void textAt(QPainter &p, int x, int y, const QString &text)
{
    // drawText places the baseline at the point, so the ascent is added to make y the top of the
    // line.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// Drawn in the item's colour, after the shadow when the item has one.
void drawLine(QPainter &p, const TDisplayText &item, int x, int y, int shadow, const QString &text)
{
    // The shadow is drawn first, offset down and right, so the main text covers it.
    if (item.UseShadow) {
        p.setPen(TemplateItem::colorFromWin(item.ShadowColor));
        textAt(p, x + shadow, y + shadow, text);
    }
    p.setPen(TemplateItem::colorFromWin(item.FontColor));
    textAt(p, x, y, text);
}

// The lines of a wrapped item: at carriage returns when it has some, else
// every n characters (a Chinese character counts as one).
QStringList wrappedLines(const QString &text, int n)
{
    QStringList lines;
    // "ab\r\ncd\r\n" splits into "ab", "\ncd" and "\n". Removing the LFs gives "ab", "cd" and an
    // empty last piece, which is dropped, leaving two lines. n is not used on this path.
    if (text.contains(QLatin1Char('\r'))) {
        const QStringList pieces = text.split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QString piece = pieces.at(i);
            piece.remove(QLatin1Char('\n'));
            // What follows the last carriage return is a line only when there is something.
            if (i + 1 == pieces.size() && piece.isEmpty())
                break;
            lines << piece;
        }
        return lines;
    }
    if (n <= 0)
        n = 10;
    // Counting UCS-4 code points keeps a character outside the BMP whole. "abcdefghijkl" with n 10
    // gives "abcdefghij" and "kl"; an empty text gives no lines.
    const QList<uint> chars = text.toUcs4();
    for (qsizetype i = 0; i < chars.size(); i += n) {
        const QList<uint> part = chars.mid(i, n);
        lines << QString::fromUcs4(reinterpret_cast<const char32_t *>(part.constData()), part.size());
    }
    return lines;
}

} // namespace

QColor paperColor()
{
    return QColor(250, 250, 250);
}

QRect fitRect(const QSize &picture, const QRect &area)
{
    // An empty picture or area gives a zero-size rectangle at the area's top-left, which draws
    // nothing.
    if (picture.isEmpty() || area.isEmpty())
        return QRect(area.topLeft(), QSize(0, 0));
    // s is capped at 1, so small pictures keep their size. 2048 × 1536 into 1024 × 768 gives s 0.5
    // and fills the area; 400 × 300 stays as it is at offset (312, 234).
    const double s = std::min({1.0, double(area.width()) / picture.width(), double(area.height()) / picture.height()});
    const QSize size(int(std::lround(picture.width() * s)), int(std::lround(picture.height() * s)));
    return QRect(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

QString countdownText(const QDateTime &now, const QDateTime &target)
{
    qint64 left = now.secsTo(target);
    if (left < 0)
        left = 0;
    // 3725 seconds left gives 01小时02分05秒, and 90000 seconds gives 25 hours.
    return QStringLiteral("%1小时%2分%3秒")
        .arg(left / 3600, 2, 10, QLatin1Char('0'))
        .arg((left / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString clockText(const QDateTime &now)
{
    return now.toString(QStringLiteral("HH时mm分ss秒"));
}

QFont itemFont(const TDisplayText &item, int scale)
{
    QFont f(item.FontName);
    // FontSize 32 gives 43 pixels at scale 1 (32 × 96 / 72 = 42.67, rounded) and 13 pixels at
    // scale 3 (10 points); a size of 0 still gets 1 point.
    const int points = std::max(1, scaled(item.FontSize, scale));
    f.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    f.setBold(item.FontBold);
    f.setItalic(item.FontItalic);
    f.setUnderline(item.FontUnderline);
    return f;
}

void DrawAText(QPainter &p, TDisplayText &item, int windowWidth, int scale, bool designer)
{
    // save and restore keep the font, pen and brush set here from carrying over to the next item.
    p.save();
    p.setFont(itemFont(item, scale));
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm = p.fontMetrics();
    const int shadow = scale > 1 ? 1 : 2;
    // The previous frame's extent is kept for the selection frame, because the branches below
    // overwrite Right and Bottom.
    const int oldRight = item.Right;
    const int oldBottom = item.Bottom;
    int x = scaled(item.Left, scale);
    const int y = scaled(item.Top, scale);
    const int width = fm.horizontalAdvance(item.Text);
    const int height = fm.height();
    // Centring uses the full text's width and only applies when the text fits; a 200-pixel text in
    // a 1024-pixel window starts at 412.
    if (item.HShowCenter && width < windowWidth)
        x = windowWidth / 2 - width / 2;

    if (item.HAlign) {
        // The text is centred between the scaled Left and Right, and Right and Bottom stay as
        // stored, so the box keeps its designed width.
        const int area = scaled(item.Right - item.Left, scale);
        const int at = width < area ? x + 1 + (area - width) / 2 : x + 1;
        drawLine(p, item, at, y + 1, shadow, item.Text);
    } else if (item.WorWarp == 1) {
        const QStringList lines = wrappedLines(item.Text, item.WorWarpWZCount);
        int top = y;
        // Lines are 1.5 line heights apart: with height 20 they start at y, y + 30 and y + 60, and
        // Bottom ends below the last one. Right comes from the whole text's width; with no lines,
        // both stay unchanged.
        const int step = int(height * 1.5);
        for (const QString &line : lines) {
            drawLine(p, item, x + 1, top + 1, shadow, line);
            item.Right = x + 1 + width;
            item.Bottom = top + 1 + height;
            top += step;
        }
    } else {
        drawLine(p, item, x + 1, y + 1, shadow, item.Text);
        item.Right = x + 1 + width;
        item.Bottom = y + 1 + height;
    }

    // The handles are 8 × 8 squares centred on the unscaled Left/Top and on the previous frame's
    // Right/Bottom.
    if (designer && item.Selected) {
        p.setPen(QPen(TemplateItem::colorFromWin(item.FontColor), 1));
        p.drawRect(QRect(QPoint(x, y), QPoint(oldRight, oldBottom)));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 255, 0));
        p.drawRect(item.Left - 4, item.Top - 4, 8, 8);
        p.drawRect(oldRight - 4, oldBottom - 4, 8, 8);
    }
    p.restore();
}

void DrawPaper(QPainter &p, RenderScene &scene)
{
    const QRect window(QPoint(0, 0), scene.window);
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(window, paperColor());
    if (!scene.background.isNull())
        p.drawImage(fitRect(scene.background.size(), window), scene.background);
    if (scene.showGrid) {
        p.setPen(QColor(240, 240, 240));
        for (int gx = kGridStep; gx < window.width(); gx += kGridStep)
            p.drawLine(gx, 0, gx, window.height());
        for (int gy = kGridStep; gy < window.height(); gy += kGridStep)
            p.drawLine(0, gy, window.width(), gy);
    }
    // Items are taken by reference so that their drawn extents can be written back.
    for (TDisplayText &item : scene.items) {
        if (item.LabelType != 0)
            continue;
        // Live texts are drawn from a copy, so the item keeps its placeholder
        // for the next frame and only takes the drawn extent.
        TDisplayText drawn = item;
        // Progress lines are joined with CR LF, so an item with WorWarp 1 shows one progress line
        // per row; the designer shows the placeholder itself.
        if (!scene.designer && item.Text == QStringLiteral("[<拍卖进度表>]")) {
            drawn.Text.clear();
            for (const QString &line : std::as_const(scene.progressLines))
                drawn.Text += line + QStringLiteral("\r\n");
        } else if (item.Text.contains(QStringLiteral("倒计时"))) {
            // With the countdown off, the display skips the item entirely and it keeps its old
            // extent; the designer still shows it as typed.
            if (scene.countdownOn)
                drawn.Text = scene.countdownCaption + QLatin1Char(' ') + countdownText(scene.now, scene.countdownTarget);
            else if (!scene.designer)
                continue;
        } else if (item.Text.contains(QStringLiteral("当前时间"))) {
            // The clock replaces the text in the designer too.
            drawn.Text = QStringLiteral("当前时间 ") + clockText(scene.now);
        }
        DrawAText(p, drawn, window.width(), scene.scale, scene.designer);
        item.Right = drawn.Right;
        item.Bottom = drawn.Bottom;
    }
    // Drawn last, so the picture covers any item under its area.
    if (scene.pictureVisible && !scene.picture.isNull())
        p.drawImage(fitRect(scene.picture.size(), scene.pictureArea), scene.picture);
    p.restore();
}

QImage render(RenderScene &scene)
{
    // RGB32 has no alpha, so the paper fill shows wherever nothing else is drawn.
    QImage image(scene.window, QImage::Format_RGB32);
    // 3780 dots per metre matches the 96 dpi that itemFont uses to convert points.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    QPainter p(&image);
    DrawPaper(p, scene);
    return image;
}

} // namespace TemplateRenderer
