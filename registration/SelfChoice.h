#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <optional>

class TDM;

// The bidders' own paddle choice on the second screen: which paddles are
// offered and how the grid of them is laid out.
namespace SelfChoice {

// Paddles in use (UseStu = 1) that no registration of the announcement
// holds, in HPCode order; nullopt (and *error) when they cannot be read.
std::optional<QList<int>> freePaddles(TDM &dm, int pubId, QString *error = nullptr);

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
