#pragma once

#include "display/TemplateItem.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

// Draws a display template onto any QPainter: the projection window, the
// screen capture, the designer and the tests all go through here, so what
// the designer shows is what the hall sees.
//
// Positions and font sizes are those of a 1024 × 768 design, divided by the
// scale (3 in the small window on the desk). Font sizes are points at 96 dpi,
// drawn as pixel sizes so that every device shows the same layout.
struct RenderScene
{
    QSize window{1024, 768};
    int scale = 1;         // 1 on the projector and in the designer, 3 in the small window
    bool designer = false; // designer: placeholders shown as they are, selection marks, grid
    bool showGrid = false;
    QImage background;     // null: none
    QList<TDisplayText> items;
    // The lot's picture, fitted into its area and drawn above the items.
    bool pictureVisible = false;
    QRect pictureArea;     // already divided by the scale
    QImage picture;
    // Live values.
    QDateTime now;
    QStringList progressLines;     // "[<拍卖进度表>]"
    bool countdownOn = false;
    QString countdownCaption;
    QDateTime countdownTarget;
};

namespace TemplateRenderer {

// The background colour of every frame, RGB(250, 250, 250).
QColor paperColor();

// A picture of `picture` size shrunk (never enlarged) to fit `area` with its
// proportions, centred in it.
QRect fitRect(const QSize &picture, const QRect &area);

// "HH小时mm分ss秒" of the time left until target (0 when past), hours not
// wrapped at a day.
QString countdownText(const QDateTime &now, const QDateTime &target);
// "HH时mm分ss秒".
QString clockText(const QDateTime &now);

// The font an item is drawn with at this scale.
QFont itemFont(const TDisplayText &item, int scale);

// Draws one item at its place and sets its Right and Bottom to what was
// drawn (the designer hit-tests them). Items with LabelType other than 0 are
// the caller's to skip.
void DrawAText(QPainter &p, TDisplayText &item, int windowWidth, int scale, bool designer);

// Draws a whole frame into the painter's device from (0, 0): paper,
// background, grid, every item with its live texts, the lot picture. The
// scene's items get their drawn extents.
void DrawPaper(QPainter &p, RenderScene &scene);

// A frame as an image of the scene's window size.
QImage render(RenderScene &scene);

} // namespace TemplateRenderer
