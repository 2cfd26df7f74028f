#pragma once

#include <QFont>
#include <QString>

// The bidders' own paddle choice on the second screen: how the grid of the
// offered paddles (PaddleStore::freePaddles) is laid out.
namespace SelfChoice {

// A square grid for `count` paddles in a grid area `gridHeight` pixels high:
// n × n cells (n = ceil(√count), at least 1), each `cell` pixels square
// with 3 pixels between cells, `width` = n × (cell + 3).
struct GridLayout
{
    int n = 1;
    int cell = 0;
    int width = 0;
};
GridLayout gridLayout(int count, int gridHeight);

// The largest point size from 200 down to 8 at which the text, in the given
// font family, fits within cell − 10 pixels both wide and high; 8 when none does.
int fittingPointSize(const QFont &base, const QString &text, int cell);

} // namespace SelfChoice
