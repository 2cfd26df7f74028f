#pragma once

#include "display/ResultsSummary.h"

#include <QRect>

class QPainter;

// Draws the results summary the way the hall's display shows it: the title
// centred on top in a "黑体"-like font (33 pixels, 9 points in the small
// window), below it the grid with 36-pixel rows, the display's column widths
// and the heading row in the display's heading colour. Nothing is drawn
// outside rect; a grid wider than rect is scaled down to its width (the small
// window shows every column), one longer than rect is cut off at its foot.
namespace SummaryPainter {

constexpr int kRowHeight = 36;
constexpr int kHeadingColor = 14548963; // stored form 0x00BBGGRR

void paint(QPainter &painter, const QRect &rect, const SummaryTable &table, bool smallWindow = false);

// How much the grid is scaled to fit the rectangle's width (1 when it fits).
double gridScale(const QRect &rect);

// Where the grid's cells go for this rectangle (title area above them).
QRect gridRect(const QRect &rect, const SummaryTable &table, bool smallWindow = false);

} // namespace SummaryPainter
