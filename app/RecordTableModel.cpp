/*
 * Keeps the rows of one query as QSqlRecords alongside a list of GridColumns that name the field
 * each column shows. data() looks up the column's field in the row's record and formats it, and
 * sort() reorders the stored rows in place while keeping persistent indexes on the same records.
 * Footer texts are computed on request from the current rows. Every change to rows or columns
 * emits footerChanged so the grid can refresh them. A reset of rows or columns also clears the
 * remembered sort column.
 */
#include "app/RecordTableModel.h"

#include "app/Money.h"

#include "app/TDM.h"

#include <QCollator>
#include <QDateTime>
#include <QSqlField>

#include <algorithm>
#include <numeric>

RecordTableModel::RecordTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordTableModel::setColumns(const QList<GridColumn> &columns)
{
    // The sort column is forgotten because the old column index may no longer mean the same field.
    beginResetModel();
    m_columns = columns;
    m_sortColumn = -1;
    endResetModel();
    emit footerChanged();
}

// Field names match case-insensitively, and the first match wins.
int RecordTableModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RecordTableModel::load(TDM &dm, const QString &sql, const QVariantList &params, QString *error)
{
    auto q = dm.select(sql, params, error);
    // On a null query the current rows are left untouched.
    if (!q)
        return false;
    QList<QSqlRecord> rows;
    // Every row is read before the model resets, so the view never shows a half-read result.
    while (q->next())
        rows.append(q->record());
    setRecords(rows);
    return true;
}

// Missing values give an invalid QVariant, so that field gets an invalid type; values beyond the
// field count are ignored.
QSqlRecord RecordTableModel::makeRecord(const QStringList &fields, const QVariantList &values)
{
    QSqlRecord r;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QVariant v = values.value(i);
        QSqlField f(fields.at(i), v.metaType());
        f.setValue(v);
        r.append(f);
    }
    return r;
}

void RecordTableModel::setRecords(const QList<QSqlRecord> &records)
{
    beginResetModel();
    m_rows = records;
    m_loaded = true;
    m_sortColumn = -1;
    endResetModel();
    emit footerChanged();
}

void RecordTableModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_loaded = false;
    m_sortColumn = -1;
    endResetModel();
    emit footerChanged();
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const GridColumn &col = m_columns.at(index.column());
    // A field missing from the record yields an invalid QVariant, which displays as empty.
    const QVariant raw = m_rows.at(index.row()).value(col.field);
    // Only DisplayRole is blanked here; other roles fall through, so RawValueRole still returns
    // the stored value.
    if (col.check) {
        // The check box shows the state; the cell carries no text.
        if (role == Qt::CheckStateRole)
            return raw.toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return formatGridValue(raw, col);
    case RawValueRole:
        return raw;
    case Qt::BackgroundRole:
        // The callback receives the whole record, so the colour can depend on any field.
        return m_rowBackground ? m_rowBackground(m_rows.at(index.row())) : QVariant();
    case Qt::TextAlignmentRole:
        if (col.align)
            return QVariant::fromValue(col.align);
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size() ||
        index.column() >= m_columns.size() || !m_columns.at(index.column()).check)
        return false;
    // Only Qt::Checked counts as on; PartiallyChecked is stored as false.
    setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
    return true;
}

int RecordTableModel::checkColumn() const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).check)
            return i;
    return -1;
}

bool RecordTableModel::isChecked(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    // The field's value is read as bool whether or not the column is a check column.
    return value(row, m_columns.at(column).field).toBool();
}

void RecordTableModel::setChecked(int row, int column, bool on)
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column).check)
        return;
    // This goes through setValue, so the change emits dataChanged and footerChanged.
    setValue(row, m_columns.at(column).field, on);
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections get the base class's default.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == FieldNameRole)
        return m_columns.at(section).field;
    return {};
}

namespace {
// Orders two stored values: numbers as numbers, dates as dates, text in the
// Chinese collation (pinyin order), NULL first.
int compareValues(const QVariant &a, const QVariant &b, const QCollator &collator)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    const int typeA = a.metaType().id();
    const bool textual = typeA == QMetaType::QString || typeA == QMetaType::QByteArray;
    // Values that both convert to numbers compare numerically, so "9" sorts before "10". Text in a
    // whose string starts with '0' and is longer than one character, such as "007", skips this
    // branch and goes to the collator, which keeps the leading zero.
    if (okA && okB && !(textual && (a.toString().startsWith(QLatin1Char('0')) && a.toString().size() > 1)))
        return da < db ? -1 : (da > db ? 1 : 0);
    // Only the type of a decides the date branch.
    if (typeA == QMetaType::QDateTime || typeA == QMetaType::QDate)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    // sort() turns on numeric mode, so "A2" sorts before "A10".
    return collator.compare(a.toString(), b.toString());
}
} // namespace

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // The notification must come before the persistent indexes are read and remapped.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Holds a permutation of the old row numbers. stable_sort keeps equal rows in their previous
    // order, so sorting by a second column keeps the first order within ties.
    QList<int> order_(m_rows.size());
    std::iota(order_.begin(), order_.end(), 0);
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    const GridColumn &col = m_columns.at(column);
    std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
        // For columns with codes, the stored code compares as an int, so the numeric branch always
        // applies.
        const int c = col.codes.isEmpty()
                          ? compareValues(m_rows.at(x).value(col.field), m_rows.at(y).value(col.field), collator)
                          : compareValues(m_rows.at(x).value(col.field).toInt(), m_rows.at(y).value(col.field).toInt(),
                                          collator);
        // For equal values c is 0, which returns false in both orders, so ties keep their order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<QSqlRecord> sorted;
    sorted.reserve(m_rows.size());
    // Maps each old row to its new row; order_ [2,0,1] gives newPos[2]=0, newPos[0]=1 and
    // newPos[1]=2.
    QList<int> newPos(m_rows.size());
    for (int i = 0; i < order_.size(); ++i) {
        sorted.append(m_rows.at(order_.at(i)));
        newPos[order_.at(i)] = i;
    }
    m_rows = sorted;
    QModelIndexList after;
    for (const QModelIndex &idx : before)
        after.append(index(newPos.at(idx.row()), idx.column()));
    changePersistentIndexList(before, after);
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant RecordTableModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}

void RecordTableModel::setValue(int row, const QString &field, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QSqlRecord &r = m_rows[row];
    const int i = r.indexOf(field);
    // An unknown field changes nothing and emits no signal.
    if (i < 0)
        return;
    r.setValue(i, value);
    // The whole row is refreshed because the background callback and other columns read the same
    // record.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit footerChanged();
}

void RecordTableModel::removeRecord(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    emit footerChanged();
}

int RecordTableModel::findRow(const QString &field, const QVariant &value) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).value(field) == value || m_rows.at(i).value(field).toString() == value.toString())
            return i;
    return -1;
}

QString RecordTableModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &col = m_columns.at(column);
    switch (col.footer) {
    case GridColumn::Footer::None:
        return {};
    case GridColumn::Footer::Text:
        return col.footerText;
    case GridColumn::Footer::Count: {
        QString t = col.footerText;
        // The first '0' in footerText is replaced by the row count, so "Total 0" with 12 rows
        // gives "Total 12". Without a '0', the count is put in front, so "rows" gives "12rows".
        const qsizetype zero = t.indexOf(QLatin1Char('0'));
        if (zero < 0)
            return QString::number(m_rows.size()) + t;
        return t.replace(zero, 1, QString::number(m_rows.size()));
    }
    case GridColumn::Footer::Sum: {
        // The sum of the figures as the column shows them.
        const QString pattern = col.footerText.isEmpty() ? col.format : col.footerText;
        QList<double> values;
        values.reserve(m_rows.size());
        for (const QSqlRecord &r : m_rows)
            values.append(r.value(col.field).toDouble());
        // Values that do not convert become 0. The sum is taken at the larger decimal count of the
        // column format and the pattern, then formatted with the pattern.
        return formatNumber(Money::exactSum(values, qMax(decimalsOf(col.format), decimalsOf(pattern))), pattern);
    }
    }
    return {};
}
