#pragma once

#include "exchange/Workbook.h"

#include <QTableView>

class SheetTableModel;

// The read-only grid in which the import windows show the chosen sheet:
// text columns 80 pixels wide, numbers as "0.0000", and no column wider than
// 100 pixels whenever a sheet is (re)loaded.
class SheetGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kTextColumnWidth = 80;
    static constexpr int kMaxColumnWidth = 100;

    explicit SheetGrid(QWidget *parent = nullptr);

    // Shows the sheet and lays out the column widths afresh.
    void setTable(SheetTable table);
    const SheetTable &table() const;
    void clear();
    SheetTableModel *sheetModel() const { return m_model; }

private:
    void layoutColumns();

    SheetTableModel *m_model;
};
