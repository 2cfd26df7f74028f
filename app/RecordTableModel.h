#pragma once

#include "app/GridColumn.h"

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QVariantList>

#include <functional>

class TDM;

// The rows of one query held in memory for a list grid: columns described by
// GridColumn, texts formatted for display, sorting in memory, footer texts.
// Display role gives the formatted text (code captions included), so exports
// and prints take the grid as it is shown; RawValueRole gives the stored value.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int RawValueRole = Qt::UserRole + 1;
    // Header role naming the field behind a column (Qt::UserRole).
    static constexpr int FieldNameRole = Qt::UserRole;

    explicit RecordTableModel(QObject *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const;

    // Runs the query and replaces the rows. On failure the rows stay as they
    // were and false is returned with *error.
    bool load(TDM &dm, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    void setRecords(const QList<QSqlRecord> &records);
    // A record for setRecords built from values held in memory (the rows an
    // editor keeps until it saves); each field takes its value's type.
    static QSqlRecord makeRecord(const QStringList &fields, const QVariantList &values);
    void clear();
    bool isLoaded() const { return m_loaded; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Check columns take Qt::CheckStateRole; the state stays in memory.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const QSqlRecord &record(int row) const { return m_rows.at(row); }
    QVariant value(int row, const QString &field) const;
    // Changes a value in memory after the caller wrote it to the database.
    void setValue(int row, const QString &field, const QVariant &value);
    // Removes a row from memory (a deletion shown without re-querying).
    void removeRecord(int row);
    // The first row whose field equals value, or -1.
    int findRow(const QString &field, const QVariant &value) const;
    // The first check column, or -1.
    int checkColumn() const;
    bool isChecked(int row, int column) const;
    void setChecked(int row, int column, bool on);

    // The background of a row by its record (an invalid value: the grid's own).
    using RowBackground = std::function<QVariant(const QSqlRecord &)>;
    void setRowBackground(RowBackground background) { m_rowBackground = std::move(background); }

    QString footerText(int column) const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

signals:
    void footerChanged();

private:
    QList<GridColumn> m_columns;
    QList<QSqlRecord> m_rows;
    bool m_loaded = false;
    RowBackground m_rowBackground;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
