/*
 * Shows one row per data item, with the sheet column mapped to it, in a read-only table where one
 * row is selected at a time. setItems fills the rows with an empty mapping. autoMap and the menu
 * from popupChoices both write the mapping through setMapped, and mapped() reads it back from
 * column kMappedColumn.
 */
#include "exchange/ui/ColumnMapGrid.h"

#include <QHeaderView>
#include <QMenu>

ColumnMapGrid::ColumnMapGrid(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(6);
    setHorizontalHeaderLabels({QStringLiteral("指标名称"), QStringLiteral("字段名称"), QStringLiteral("指标类型"),
                               QStringLiteral("唯一性关键字段"), QStringLiteral("必填字段"), QStringLiteral("对应Excel列")});
    setColumnHidden(3, true);
    setColumnHidden(4, true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // Narrow enough that the mapped column shows beside the sheet.
    setColumnWidth(0, 96);
    setColumnWidth(1, 80);
    setColumnWidth(2, 72);
    horizontalHeader()->setMinimumSectionSize(40);
}

void ColumnMapGrid::setItems(const QList<Item> &items)
{
    setRowCount(int(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        const Item &it = items.at(r);
        // The sixth entry, at kMappedColumn, starts empty, so reloading the items drops every
        // earlier mapping.
        const QStringList cells{it.caption, it.field, it.kind, it.unique, it.required, QString()};
        for (int c = 0; c < cells.size(); ++c)
            setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // Selecting the first row gives the menu's actions a current row to map to.
    if (rowCount() > 0)
        setCurrentCell(0, 0);
}

void ColumnMapGrid::autoMap(const QStringList &sheetColumns)
{
    for (int r = 0; r < rowCount(); ++r) {
        const QString caption = item(r, 0) ? item(r, 0)->text() : QString();
        for (const QString &column : sheetColumns) {
            // The first matching sheet column wins; a row with no match keeps any mapping it
            // already had.
            if (caption.compare(column, Qt::CaseInsensitive) == 0) {
                setMapped(r, column);
                break;
            }
        }
    }
}

QString ColumnMapGrid::mapped(int row) const
{
    const QTableWidgetItem *it = item(row, kMappedColumn);
    return it ? it->text() : QString();
}

void ColumnMapGrid::setMapped(int row, const QString &column)
{
    // currentRow() is -1 when nothing is selected, so a menu choice made then changes nothing.
    if (row < 0 || row >= rowCount())
        return;
    // The existing item is reused if there is one, so the row keeps a single item in the mapped
    // column.
    if (QTableWidgetItem *it = item(row, kMappedColumn))
        it->setText(column);
    else
        setItem(row, kMappedColumn, new QTableWidgetItem(column));
}

QMenu *ColumnMapGrid::popupChoices(QWidget *button, const QStringList &sheetColumns)
{
    // Only one menu exists at a time; the one from the previous call is deleted first.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("menuSheetColumns"));
    if (button)
        button->setToolTip(sheetColumns.isEmpty() ? chooseWorkbookFirstText() : QString());
    for (const QString &column : sheetColumns) {
        connect(m_menu->addAction(column), &QAction::triggered, this,
                [this, column] { setMapped(currentRow(), column); });
    }
    // The menu opens at the button's top-right corner in screen coordinates, or at the cursor when
    // there is no button.
    const QPoint at = button ? button->mapToGlobal(QPoint(button->width(), 0)) : QCursor::pos();
    m_menu->popup(at);
    return m_menu;
}

QString ColumnMapGrid::chooseWorkbookFirstText()
{
    return QStringLiteral("请首先选择源Excel数据文件，然后再指定列对应关系。");
}
