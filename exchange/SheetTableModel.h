#pragma once

#include "exchange/Workbook.h"

#include <QAbstractTableModel>

// A read-only table model over one sheet as read: headings from the first
// row, text as it stands, numbers as "0.0000", dates "yyyy-MM-dd" (with the
// time when it is not midnight). Cells are formatted only when shown, so a
// sheet of many thousand rows costs no item objects.
class SheetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SheetTableModel(QObject *parent = nullptr);

    // Replaces the shown sheet (a reset of the model).
    void setTable(SheetTable table);
    const SheetTable &table() const { return m_table; }
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows.
    QString displayText(int row, int column) const;

private:
    SheetTable m_table;
};
