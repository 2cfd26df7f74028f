/*
 * Draws the results summary as a white panel with a centred title and a grid of display-width
 * columns, scaled down when the target rectangle is narrower than the grid. gridRect and paint use
 * the same title height and scale, so the grid position gridRect reports matches what paint draws.
 * Cells are laid out in unscaled display pixels, and the painter's transform maps them into the
 * grid rectangle.
 */
#include "display/SummaryPainter.h"

#include "app/SysParams.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

QFont hallFont()
{
    QFont font;
    // The families are listed in order of preference, so the first installed CJK family is used.
    font.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    return font;
}

QFont titleFont(bool smallWindow)
{
    QFont font = hallFont();
    // The small window uses a point size, while the full display uses a fixed pixel size.
    if (smallWindow)
        font.setPointSize(9);
    else
        font.setPixelSize(33);
    return font;
}

// Two heading lines must fit a 36-pixel row.
QFont cellFont()
{
    QFont font = hallFont();
    font.setPixelSize(14);
    return font;
}

int titleHeight(const QFont &font)
{
    // Adds 16 pixels of padding to the font's line height.
    return QFontMetrics(font).height() + 16;
}

int gridWidth()
{
    int width = 0;
    for (int w : SummaryDisplayWidths())
        width += w;
    return width;
}

} // namespace

namespace SummaryPainter {

double gridScale(const QRect &rect)
{
    // The scale never exceeds 1. A wide rectangle keeps display pixels, while a 600-pixel
    // rectangle with the 903-pixel grid gets about 0.66.
    return std::min(1.0, double(rect.width()) / gridWidth());
}

QRect gridRect(const QRect &rect, const SummaryTable &table, bool smallWindow)
{
    const int top = rect.top() + titleHeight(titleFont(smallWindow));
    const double scale = gridScale(rect);
    const int width = std::min(rect.width(), int(std::lround(gridWidth() * scale)));
    // Centred when the grid fits; narrower rectangles get it scaled down to
    // their width, so every column shows.
    const int left = rect.left() + std::max(0, (rect.width() - width) / 2);
    // The height is rows × kRowHeight × scale, so 5 rows at scale 0.5 take 2.5 row heights.
    return QRect(left, top, width, int(std::lround(int(table.rows.size()) * kRowHeight * scale)));
}

void paint(QPainter &painter, const QRect &rect, const SummaryTable &table, bool smallWindow)
{
    painter.save();
    // Clipping, together with the early break below, keeps rows past the rectangle's bottom from
    // being drawn.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, Qt::white);

    const QFont tFont = titleFont(smallWindow);
    painter.setFont(tFont);
    painter.setPen(Qt::black);
    painter.drawText(QRect(rect.left(), rect.top(), rect.width(), titleHeight(tFont)), Qt::AlignCenter,
                     table.title);

    const QRect grid = gridRect(rect, table, smallWindow);
    const double scale = gridScale(rect);
    const QList<int> widths = SummaryDisplayWidths();
    const QColor headingColor = colorFromStored(kHeadingColor);
    QPen linePen(QColor(128, 128, 128));
    linePen.setCosmetic(true); // one pixel at any scale
    // The grid is laid out in display pixels and drawn scaled into its place.
    painter.translate(grid.topLeft());
    painter.scale(scale, scale);
    painter.setFont(cellFont());
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const int y = int(r) * kRowHeight;
        // Compares in scaled coordinates and stops at the first row whose top lies below the
        // rectangle.
        if (grid.top() + y * scale > rect.bottom())
            break;
        const QStringList &cells = table.rows.at(r);
        int x = 0;
        for (int c = 0; c < widths.size(); ++c) {
            const QRect cell(x, y, widths.at(c), kRowHeight);
            x += widths.at(c);
            if (r == 0)
                painter.fillRect(cell, headingColor);
            painter.setPen(linePen);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            // A row with fewer cells than columns draws the rest as empty framed cells.
            const QString text = c < cells.size() ? cells.at(c) : QString();
            if (text.isEmpty())
                continue;
            painter.setPen(Qt::black);
            const QRect inner = cell.adjusted(2, 1, -2, -1);
            if (r == 0)
                painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, SummaryHeadingText(text));
            else
                painter.drawText(inner, SummaryCellAlignment(c), text);
        }
    }
    // Restoring undoes the clip, transform, font and pen for the caller.
    painter.restore();
}

} // namespace SummaryPainter
