/*
 * Shows a lot's parameter rows in a four-column table in which only the value column can be
 * edited. The grid keeps its own copy of the rows in m_rows. ValueDelegate reads that copy to
 * choose an editor for each row: a line edit with a number pattern, a calendar date edit, a combo
 * of choices or a plain line edit. It writes the result back through setValue, which normalises
 * numbers, has ExdParaStore::CheckAutoCalc redraw the rows it returns, and emits valuesChanged.
 * setRows must run first, since it builds every item and keeps valuesChanged quiet while filling.
 */
#include "catalogue/ui/LotParamGrid.h"

#include "app/ui/EditableCombo.h"
#include "app/ui/NumberEdit.h"

#include "app/TextUtil.h"
#include "app/TDM.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace {

enum Column { ColName = 0, ColType = 1, ColValue = 2, ColUnit = 3 };

QString dateFormatOf(const ResParaRow &r)
{
    // A blank format falls back to yyyy-MM-dd, both for showing the date and for the text stored.
    return r.formatStr.trimmed().isEmpty() ? QStringLiteral("yyyy-MM-dd") : r.formatStr;
}

class ValueDelegate : public QStyledItemDelegate
{
public:
    explicit ValueDelegate(LotParamGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int row = index.row();
        // A row outside m_rows gets no editor.
        if (row < 0 || row >= int(m_grid->rows().size()))
            return nullptr;
        const ResParaRow &r = m_grid->rows()[size_t(row)];
        if (r.isNumber()) {
            auto *e = new QLineEdit(parent);
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(LotParamGrid::numberPattern(r.formatStr)), e));
            return e;
        }
        if (r.isDate()) {
            auto *e = new QDateEdit(parent);
            e->setCalendarPopup(true);
            e->setDisplayFormat(dateFormatOf(r));
            return e;
        }
        const QStringList choices = m_grid->choicesFor(row);
        // A combo is offered when the row has a fixed choice list or draws on earlier values
        // (hisSelect "1"); its items come from choicesFor.
        if (!r.defaultSelect.trimmed().isEmpty() || r.hisSelect == QStringLiteral("1")) {
            auto *c = new QComboBox(parent);
            keepTypedText(c);
            c->addItems(choices);
            return c;
        }
        return new QLineEdit(parent);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const ResParaRow &r = m_grid->rows()[size_t(index.row())];
        if (auto *d = qobject_cast<QDateEdit *>(editor)) {
            // The stored text is read in the row's format, then as ISO; an empty or unreadable
            // value shows today's date.
            QDate date = QDate::fromString(r.paraValue, dateFormatOf(r));
            if (!date.isValid())
                date = QDate::fromString(r.paraValue, Qt::ISODate);
            d->setDate(date.isValid() ? date : QDate::currentDate());
        } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
            c->setCurrentText(r.paraValue);
        } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
            e->setText(r.paraValue);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const ResParaRow &r = m_grid->rows()[size_t(index.row())];
        QString text;
        if (auto *d = qobject_cast<QDateEdit *>(editor))
            text = d->date().toString(dateFormatOf(r));
        else if (auto *c = qobject_cast<QComboBox *>(editor))
            text = c->currentText();
        else if (auto *e = qobject_cast<QLineEdit *>(editor))
            text = e->text();
        // The model argument is not used: the value goes into m_rows through setValue, which also
        // rewrites the cell text.
        m_grid->setValue(index.row(), text);
    }

protected:
    // Enter stores the value and goes on to the next row's value, whose
    // editor then opens; on the last row it only stores.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(watched);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const int row = m_grid->currentRow();
                // commitData runs setModelData before the editor closes, so the value is stored
                // even on the last row, where the editor stays open.
                emit commitData(editor);
                if (row >= 0 && row + 1 < m_grid->rowCount()) {
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                    // With AllEditTriggers, making the next value cell current opens its editor.
                    m_grid->setCurrentCell(row + 1, ColValue);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    LotParamGrid *m_grid;
};

} // namespace

LotParamGrid::LotParamGrid(TDM &dm, QWidget *parent) : QTableWidget(parent), m_dm(dm)
{
    setColumnCount(4);
    setHorizontalHeaderLabels({QStringLiteral("指标名称"), QStringLiteral("指标类型"), QStringLiteral("指标数值"),
                               QStringLiteral("单位")});
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegateForColumn(ColValue, new ValueDelegate(this));
    horizontalHeader()->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    // The value gets the room; type and unit are short words.
    horizontalHeader()->setSectionResizeMode(ColType, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(ColUnit, QHeaderView::ResizeToContents);
    verticalHeader()->hide();
}

QString LotParamGrid::numberPattern(const QString &formatStr)
{
    // Each character of the format counts as a digit. Example: "9999.99" gives 4 integer and 2
    // decimal digits, and a blank format gives 10 integer digits and no decimals.
    const QString f = formatStr.trimmed().isEmpty() ? QStringLiteral("9999999999") : formatStr.trimmed();
    const int dot = f.indexOf(QLatin1Char('.'));
    const int intDigits = dot < 0 ? int(f.size()) : dot;
    const int decimals = dot < 0 ? 0 : int(f.size()) - dot - 1;
    return NumberEdit::pattern(intDigits, decimals, true);
}

void LotParamGrid::setRows(const std::vector<ResParaRow> &rows)
{
    // Keeps valuesChanged quiet while the table is rebuilt.
    m_filling = true;
    m_rows = rows;
    setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem;
            // Name, type and unit are read-only; only the value cell can be edited.
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == ColValue)
                f |= Qt::ItemIsEditable;
            item->setFlags(f);
            setItem(i, c, item);
        }
        refreshRow(i);
    }
    // Starts on the first value cell, so typing goes straight into it.
    if (!m_rows.empty())
        setCurrentCell(0, ColValue);
    m_filling = false;
}

void LotParamGrid::refreshRow(int row)
{
    const ResParaRow &r = m_rows[size_t(row)];
    item(row, ColName)->setText(r.paraName);
    item(row, ColType)->setText(r.paraType);
    item(row, ColValue)->setText(r.paraValue);
    item(row, ColUnit)->setText(r.unit);
}

void LotParamGrid::setValue(int row, const QString &text)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    ResParaRow &r = m_rows[size_t(row)];
    // Number text is normalised before it is stored, so the cell and the auto-calculation see the
    // same form.
    r.paraValue = r.isNumber() ? NormalizeNumberText(text) : text;
    refreshRow(row);
    if (r.isNumber()) {
        // Rows returned by CheckAutoCalc are redrawn from m_rows after the changed value.
        for (int i : ExdParaStore::CheckAutoCalc(m_rows, row))
            refreshRow(i);
    }
    if (!m_filling)
        emit valuesChanged();
}

QStringList LotParamGrid::choicesFor(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const ResParaRow &r = m_rows[size_t(row)];
    // A fixed list in defaultSelect wins over history: it is split at ';' with empty pieces
    // dropped, so "A;;B" gives A and B.
    if (!r.defaultSelect.trimmed().isEmpty())
        return r.defaultSelect.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (r.hisSelect == QStringLiteral("1")) {
        // Earlier values are read from the database, by parameter name, on each call.
        ExdParaStore store(m_dm);
        return store.historyValues(r.paraName);
    }
    return {};
}
