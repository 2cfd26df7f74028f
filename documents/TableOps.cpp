#include "documents/TableOps.h"

#include <QBrush>
#include <QList>
#include <QTextCursor>
#include <QTextLength>
#include <QTextTable>

#include <algorithm>
#include <optional>
#include <vector>

namespace TableOps {

namespace {

// The rectangle of cells the cursor works on: the selected cells, or the
// cell under the cursor with its span.
struct Area
{
    QTextTable *table = nullptr;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
};

std::optional<Area> areaAt(const QTextCursor &cursor)
{
    if (cursor.isNull())
        return std::nullopt;
    Area a;
    if (cursor.hasComplexSelection()) {
        a.table = cursor.currentTable();
        cursor.selectedTableCells(&a.row, &a.rows, &a.column, &a.columns);
    } else {
        // A plain selection counts by where it starts: the cursor's table is
        // the one at its position, which may be a table inside a cell.
        QTextCursor at(cursor);
        at.setPosition(cursor.selectionStart());
        a.table = at.currentTable();
        if (!a.table)
            return std::nullopt;
        const QTextTableCell cell = a.table->cellAt(at);
        if (!cell.isValid())
            return std::nullopt;
        a.row = cell.row();
        a.column = cell.column();
        a.rows = cell.rowSpan();
        a.columns = cell.columnSpan();
    }
    if (!a.table || a.rows <= 0 || a.columns <= 0)
        return std::nullopt;
    return a;
}

// The cells whose top left corner lies in the area, each once, with the span
// it has now.
struct CellSpan
{
    int row;
    int column;
    int rows;
    int columns;
};

std::vector<CellSpan> cellsIn(const Area &a)
{
    std::vector<CellSpan> out;
    for (int r = a.row; r < a.row + a.rows; ++r) {
        for (int c = a.column; c < a.column + a.columns; ++c) {
            const QTextTableCell cell = a.table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            out.push_back({r, c, cell.rowSpan(), cell.columnSpan()});
        }
    }
    return out;
}

// Equal shares of the width in percent, so a column keeps its place however
// much it holds; after columns came or went the shares are spread again.
void spreadColumns(QTextTable *table)
{
    QTextTableFormat f = table->format();
    const int n = table->columns();
    if (n <= 0)
        return;
    const QList<QTextLength> old = f.columnWidthConstraints();
    const bool percent = old.isEmpty() || std::all_of(old.begin(), old.end(), [](const QTextLength &l) {
                             return l.type() == QTextLength::PercentageLength;
                         });
    if (!percent)
        return; // widths someone set otherwise are theirs
    f.setColumnWidthConstraints(QList<QTextLength>(n, QTextLength(QTextLength::PercentageLength, 100.0 / n)));
    table->setFormat(f);
}

// Parts of `span` cells, as even as can be: the first ones take the rest.
QList<int> parts(int span, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << span / count + (i < span % count ? 1 : 0);
    return out;
}

// Splits a cell into single cells, then merges them back into the rows and
// columns asked for (each a list of sizes adding up to the cell's span).
void reshape(QTextTable *table, const CellSpan &cell, const QList<int> &rowParts, const QList<int> &columnParts)
{
    table->splitCell(cell.row, cell.column, 1, 1);
    int r = cell.row;
    for (int rows : rowParts) {
        int c = cell.column;
        for (int columns : columnParts) {
            if (rows > 1 || columns > 1)
                table->mergeCells(r, c, rows, columns);
            c += columns;
        }
        r += rows;
    }
}

} // namespace

QTextTable *insertTable(QTextCursor &cursor, int rows, int columns)
{
    if (cursor.isNull() || rows <= 0 || columns <= 0)
        return nullptr;
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderBrush(QBrush(Qt::black));
    // Lowered outside; Qt draws the cells of an inset table raised.
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Inset);
    f.setCellPadding(0);
    f.setCellSpacing(0);
    f.setMargin(0);
    f.setPadding(0);
    f.setBackground(QBrush(Qt::white));
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setColumnWidthConstraints(
        QList<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextTable *table = cursor.insertTable(rows, columns, f);
    cursor.endEditBlock();
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return table;
}

bool insertRow(QTextCursor &cursor, bool below)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    const int at = below ? a->row + a->rows : a->row;
    if (at >= a->table->rows())
        a->table->appendRows(1);
    else
        a->table->insertRows(at, 1);
    return true;
}

bool insertColumn(QTextCursor &cursor, bool right)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    cursor.beginEditBlock();
    const int at = right ? a->column + a->columns : a->column;
    if (at >= a->table->columns())
        a->table->appendColumns(1);
    else
        a->table->insertColumns(at, 1);
    spreadColumns(a->table);
    cursor.endEditBlock();
    return true;
}

bool deleteRows(QTextCursor &cursor)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    // All rows: Qt removes the whole table.
    a->table->removeRows(a->row, a->rows);
    return true;
}

bool deleteColumns(QTextCursor &cursor)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    cursor.beginEditBlock();
    QTextTable *table = a->table;
    const bool all = a->column == 0 && a->columns >= table->columns();
    table->removeColumns(a->column, a->columns);
    if (!all)
        spreadColumns(table);
    cursor.endEditBlock();
    return true;
}

bool mergeCells(QTextCursor &cursor)
{
    if (!cursor.hasComplexSelection())
        return false;
    const auto a = areaAt(cursor);
    if (!a || (a->rows == 1 && a->columns == 1))
        return false;
    // Qt merges only a rectangle that cuts no merged cell; it says nothing,
    // so the result tells.
    a->table->mergeCells(a->row, a->column, a->rows, a->columns);
    const QTextTableCell merged = a->table->cellAt(a->row, a->column);
    if (merged.rowSpan() != a->rows || merged.columnSpan() != a->columns)
        return false;
    cursor = merged.firstCursorPosition();
    return true;
}

bool splitCells(QTextCursor &cursor, int rows, int columns)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    bool any = false;
    cursor.beginEditBlock();
    for (const CellSpan &cell : cellsIn(*a)) {
        const int rowCount = rows > 1 ? std::min(rows, cell.rows) : 1;
        const int columnCount = columns > 1 ? std::min(columns, cell.columns) : 1;
        if (rowCount <= 1 && columnCount <= 1)
            continue;
        const QList<int> rowParts = rowCount > 1 ? parts(cell.rows, rowCount) : QList<int>{cell.rows};
        const QList<int> columnParts = columnCount > 1 ? parts(cell.columns, columnCount) : QList<int>{cell.columns};
        reshape(a->table, cell, rowParts, columnParts);
        any = true;
    }
    cursor.endEditBlock();
    return any;
}

bool unmergeCells(QTextCursor &cursor, Unmerge how)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    bool any = false;
    cursor.beginEditBlock();
    for (const CellSpan &cell : cellsIn(*a)) {
        const bool rows = how != Unmerge::Columns && cell.rows > 1;
        const bool columns = how != Unmerge::Rows && cell.columns > 1;
        if (!rows && !columns)
            continue;
        reshape(a->table, cell, rows ? QList<int>(cell.rows, 1) : QList<int>{cell.rows},
                columns ? QList<int>(cell.columns, 1) : QList<int>{cell.columns});
        any = true;
    }
    cursor.endEditBlock();
    return any;
}

bool applyTableProperties(QTextCursor &cursor)
{
    const auto a = areaAt(cursor);
    if (!a)
        return false;
    QTextTableFormat f = a->table->format();
    f.setBorder(2);
    f.setBorderBrush(QBrush(Qt::red));
    // Raised outside; Qt draws the cells of an outset table lowered.
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Outset);
    f.setCellPadding(3);
    a->table->setFormat(f);
    return true;
}

} // namespace TableOps
