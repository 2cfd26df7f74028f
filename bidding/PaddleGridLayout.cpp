#include "bidding/PaddleGridLayout.h"

#include "registration/SelfChoice.h"

#include <algorithm>

namespace PaddleGridLayout {

int side(int count)
{
    int k = 1;
    while (k * k < count)
        ++k;
    return k;
}

Cells cells(int k, int width, int height)
{
    Cells c;
    k = std::max(k, 1);
    c.rowHeight = height / k - 5;
    c.columnWidth = width / k - 5;
    c.fontSize = std::max(12, c.rowHeight - 34);
    return c;
}

int GetFontSize(const QFont &base, const QString &text, int size)
{
    // The self-choice screen measures against cell − 10; the desk against the cell itself.
    return SelfChoice::fittingPointSize(base, text, size + 10);
}

} // namespace PaddleGridLayout
