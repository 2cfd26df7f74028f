/*
 * Sizes the square grid of offered paddles and finds the largest point size at which a text fits
 * one cell, keeping no state between calls.
 */
#include "registration/SelfChoice.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace SelfChoice {

GridLayout gridLayout(int count, int gridHeight)
{
    GridLayout g;
    g.n = count > 0 ? static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))) : 1;
    // ceil(sqrt) of a perfect square can come out one too high in floating point.
    while (g.n > 1 && (g.n - 1) * (g.n - 1) >= count)
        --g.n;
    // For 10 paddles in 300 pixels: n = 4, cell = (300 − 12) / 4 = 72, width = 4 × 75 = 300; a
    // height below 3 × n gives cell 0.
    g.cell = std::max(0, (gridHeight - 3 * g.n) / g.n);
    g.width = g.n * (g.cell + 3);
    return g;
}

int fittingPointSize(const QFont &base, const QString &text, int cell)
{
    const int room = cell - 10;
    QFont f = base;
    for (int size = 200; size > 8; --size) {
        f.setPointSize(size);
        const QFontMetrics fm(f);
        if (fm.horizontalAdvance(text) <= room && fm.height() <= room)
            return size;
    }
    return 8;
}

} // namespace SelfChoice
