/*
 * Shows a SheetTable read-only through a SheetTableModel it owns. setTable hands the table to the
 * model and then sizes the columns from it, while clear() empties the model and leaves the widths
 * as they are.
 */
#include "exchange/ui/SheetGrid.h"

#include "exchange/SheetTableModel.h"

#include <QHeaderView>

#include <algorithm>

SheetGrid::SheetGrid(QWidget *parent) : QTableView(parent), m_model(new SheetTableModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    // Rows are fixed at the font height plus 6 pixels, so no row has to be measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Content widths are measured on the first rows only: a long sheet must
    // not be formatted whole just to size its columns.
    horizontalHeader()->setResizeContentsPrecision(200);
}

void SheetGrid::setTable(SheetTable table)
{
    m_model->setTable(std::move(table));
    layoutColumns();
}

const SheetTable &SheetGrid::table() const
{
    return m_model->table();
}

void SheetGrid::clear()
{
    m_model->clear();
}

void SheetGrid::layoutColumns()
{
    const SheetTable &t = m_model->table();
    for (int c = 0; c < t.columnCount(); ++c) {
        int width = kTextColumnWidth;
        // Text columns get a fixed width and are not measured; other columns take the wider of
        // content and header, clamped between 20 and kMaxColumnWidth.
        if (t.types.at(c) != SheetTable::ColumnType::Text)
            width = std::max(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
        setColumnWidth(c, std::clamp(width, 20, kMaxColumnWidth));
    }
}
