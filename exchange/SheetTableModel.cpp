/*
 * Shows a SheetTable in Qt views, formatting each cell from the stored table only when it is asked
 * for. setTable swaps in the whole table between beginResetModel and endResetModel. data,
 * headerData and displayText read that table.
 */
#include "exchange/SheetTableModel.h"

#include "app/GridColumn.h"

SheetTableModel::SheetTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void SheetTableModel::setTable(SheetTable table)
{
    // The reset brackets the swap, so attached views drop their indexes before the table changes.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void SheetTableModel::clear()
{
    setTable(SheetTable());
}

int SheetTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int SheetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QString SheetTableModel::displayText(int row, int column) const
{
    const CellValue &v = m_table.cell(row, column);
    // Only a number cell in a Number-typed column gets four decimals; every other cell shows
    // CellValue::toText.
    if (v.kind == CellValue::Kind::Number && m_table.types.at(column) == SheetTable::ColumnType::Number)
        return formatNumber(v.number, QStringLiteral("0.0000"));
    return v.toText();
}

QVariant SheetTableModel::data(const QModelIndex &index, int role) const
{
    // An index out of range gives an empty QVariant instead of reaching cell().
    if (!index.isValid() || index.row() >= m_table.rowCount() || index.column() >= m_table.columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    // Numeric columns are right-aligned; other columns keep the view's default alignment.
    if (role == Qt::TextAlignmentRole && m_table.types.at(index.column()) == SheetTable::ColumnType::Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_table.columnCount() ? QVariant(m_table.columns.at(section)) : QVariant();
    // Vertical headers count rows from 1, matching the 1-based rows in import reports.
    return section + 1;
}
