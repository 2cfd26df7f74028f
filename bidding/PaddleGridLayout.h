#pragma once

#include <QFont>
#include <QString>

// The desk's paddle grid: k × k cells for the paddles that may bid on the lot.
namespace PaddleGridLayout {

// The smallest k with k × k ≥ count; 1 for no paddles.
int side(int count);

// ResetGrid's measures for a grid area: row height = height / k − 5, column
// width = width / k − 5 (whole pixels), the grid's font size = row height
// − 34 but at least 12.
struct Cells
{
    int rowHeight = 0;
    int columnWidth = 0;
    int fontSize = 12;
};
Cells cells(int k, int width, int height);

// GetFontSize: the largest size from 200 down at which the text fits a
// square of `size` pixels both wide and high; never below 8.
int GetFontSize(const QFont &base, const QString &text, int size);

} // namespace PaddleGridLayout
