#include "app/ui/ListGrid.h"

#include "app/ui/EnterMovesFocus.h"
#include "app/ui/PubUi.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

// One line under the grid with the footer texts, kept aligned with the
// columns as they are resized, moved or scrolled.
class GridFooter : public QWidget
{
public:
    GridFooter(QTableView *view, RecordTableModel *model, QWidget *parent)
        : QWidget(parent), m_view(view), m_model(model)
    {
        setObjectName(QStringLiteral("gridFooter"));
        setFixedHeight(fontMetrics().height() + 8);
        setAttribute(Qt::WA_StyledBackground);
        QHeaderView *header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(model, &RecordTableModel::footerChanged, this, qOverload<>(&QWidget::update));
    }

    bool hasContent() const
    {
        for (const GridColumn &c : m_model->columns())
            if (c.footer != GridColumn::Footer::None)
                return true;
        return false;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().alternateBase());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::Text));
        QHeaderView *header = m_view->horizontalHeader();
        // The footer and the view are siblings: line up through their parent.
        const int offset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        for (int col = 0; col < m_model->columnCount(); ++col) {
            if (header->isSectionHidden(col))
                continue;
            const QString text = m_model->footerText(col);
            if (text.isEmpty())
                continue;
            const int x = header->sectionViewportPosition(col) + offset;
            const QRect cell(x + 3, 0, header->sectionSize(col) - 6, height());
            Qt::Alignment a = m_model->columns().at(col).align;
            if (!a)
                a = Qt::AlignLeft;
            p.drawText(cell, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), text);
        }
    }

private:
    QTableView *m_view;
    RecordTableModel *m_model;
};

namespace {
ListGrid::PrintHook &printHook()
{
    static ListGrid::PrintHook hook;
    return hook;
}
} // namespace

void ListGrid::setPrintHook(PrintHook hook)
{
    printHook() = std::move(hook);
}

ListGrid::ListGrid(QWidget *parent)
    : QWidget(parent), m_model(new RecordTableModel(this)), m_view(new QTableView(this)),
      m_footer(new GridFooter(m_view, m_model, this)), m_menu(new QMenu(this))
{
    connect(m_menu->addAction(QStringLiteral("发送Excel")), &QAction::triggered, this, &ListGrid::sendToExcel);
    m_printAction = m_menu->addAction(QStringLiteral("打印"));
    connect(m_printAction, &QAction::triggered, this, &ListGrid::print);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_printAction->setEnabled(bool(printHook())); });
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_view->viewport()->mapToGlobal(pos)); });
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->installEventFilter(this);
    keepEnterFor(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListGrid::sortByTitle);
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit activated(index.row());
    });
    // A click anywhere in a check cell flips it, not only on the box itself.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.column() < m_model->columnCount() &&
            m_model->columns().at(index.column()).check)
            toggleCheck(index.row());
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
}

void ListGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyColumnLayout();
}

void ListGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        // The skin's header font is known only now: widen what it would cut.
        m_shownOnce = true;
        m_view->horizontalHeader()->ensurePolished();
        applyColumnLayout();
    }
}

void ListGrid::applyColumnLayout()
{
    const QList<GridColumn> &cols = m_model->columns();
    QHeaderView *header = m_view->horizontalHeader();
    header->setSortIndicatorShown(false);
    for (int i = 0; i < cols.size(); ++i) {
        m_view->setColumnHidden(i, cols.at(i).hidden);
        // A caption is never cut: a column is at least as wide as its title.
        header->resizeSection(i, qMax(cols.at(i).width, header->sectionSizeHint(i)));
    }
    m_footer->setVisible(m_footer->hasContent());
}

bool ListGrid::load(TDM &dm, const QString &sql, const QVariantList &params, QString *error)
{
    const int keep = currentId();
    if (!m_model->load(dm, sql, params, error))
        return false;
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    if (m_model->rowCount() > 0) {
        if (keep < 0 || !selectId(keep))
            setCurrentRow(0);
    } else {
        emit currentRowChanged(-1);
    }
    return true;
}

void ListGrid::clear()
{
    m_model->clear();
    emit currentRowChanged(-1);
}

bool ListGrid::isEmpty() const
{
    return m_model->rowCount() == 0;
}

int ListGrid::rowCount() const
{
    return m_model->rowCount();
}

int ListGrid::currentRow() const
{
    const QModelIndex cur = m_view->currentIndex();
    if (cur.isValid())
        return cur.row();
    return m_model->rowCount() > 0 ? 0 : -1;
}

void ListGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    while (col < m_model->columnCount() && m_view->isColumnHidden(col))
        ++col;
    const QModelIndex idx = m_model->index(row, qMin(col, m_model->columnCount() - 1));
    m_view->setCurrentIndex(idx);
    m_view->selectRow(row);
    m_view->scrollTo(idx);
}

bool ListGrid::selectId(int id)
{
    const int row = m_model->findRow(QStringLiteral("ID"), id);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

QVariant ListGrid::currentValue(const QString &field) const
{
    return m_model->value(currentRow(), field);
}

int ListGrid::currentId() const
{
    const QVariant v = currentValue(QStringLiteral("ID"));
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

void ListGrid::removeCurrentRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_model->removeRecord(row);
    if (m_model->rowCount() > 0)
        setCurrentRow(qMin(row, m_model->rowCount() - 1));
    else
        emit currentRowChanged(-1);
}

bool ListGrid::toggleCheck(int row)
{
    const int column = m_model->checkColumn();
    if (column < 0 || row < 0 || row >= m_model->rowCount())
        return false;
    const bool on = !m_model->isChecked(row, column);
    m_model->setChecked(row, column, on);
    emit checkToggled(row, on);
    return true;
}

void ListGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on && m_footer->hasContent());
}

void ListGrid::sortByTitle(int column)
{
    if (!m_sortable || m_model->rowCount() == 0)
        return;
    const int keep = currentId();
    const Qt::SortOrder order = GridSort::nextOrder();
    m_model->sort(column, order);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    if (keep < 0 || !selectId(keep))
        setCurrentRow(0);
}

QString ListGrid::exportTitle() const
{
    return m_exportTitle.isEmpty() ? window()->windowTitle() : m_exportTitle;
}

bool ListGrid::sendToExcel()
{
    // The grid stays still while the workbook is written.
    m_view->setEnabled(false);
    const bool ok = DataGridToExcel(exportTitle(), m_view);
    m_view->setEnabled(true);
    return ok;
}

void ListGrid::print()
{
    if (printHook())
        printHook()(exportTitle(), m_view);
}

void ListGrid::setEnterActivates(bool on)
{
    m_enterActivates = on;
    keepEnterFor(m_view, on);
}

bool ListGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Space flips the current row's check whichever cell is current.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_model->checkColumn() >= 0) {
            toggleCheck(currentRow());
            return true;
        }
    }
    if (m_enterActivates && watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!isEmpty())
                emit activated(currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
