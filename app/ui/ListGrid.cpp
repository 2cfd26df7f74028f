#include "app/ui/ListGrid.h"

#include "app/ui/EnterMovesFocus.h"
#include "app/ui/GroupedHeader.h"
#include "app/ui/PubUi.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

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

// Rows measured for the content widths: a lot list may hold thousands, and
// measuring every text would make each load noticeably slower.
constexpr int kHeadRows = 200;   // the first rows, the ones seen after a load
constexpr int kSpreadRows = 200; // evenly spread over the rest

// Widths for the given room, each between minimum and wanted: the narrow
// columns keep their whole text and the wide ones are cut back to a common
// cap, so one long column does not squeeze all the others. A column is not
// cut below its `readable` width: rather than texts cut to a few characters
// the grid then scrolls sideways, as it must anyway when the minimums alone
// do not fit.
QList<int> shareWidths(const QList<int> &minimum, const QList<int> &wanted, const QList<int> &readable, int room)
{
    const auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
    if (sum(wanted) <= room)
        return wanted;
    const auto capped = [&](int cap) {
        QList<int> out;
        for (int i = 0; i < wanted.size(); ++i)
            out << qMax(minimum.at(i), qMin(wanted.at(i), qMax(cap, readable.at(i))));
        return out;
    };
    // The largest cap whose widths still fit (0 when none does).
    int lo = 0;
    int hi = *std::max_element(wanted.begin(), wanted.end());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (sum(capped(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return capped(lo);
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
    m_view->setHorizontalHeader(new GroupedHeader(m_view));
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
    m_view->viewport()->installEventFilter(this);
    m_view->horizontalHeader()->viewport()->installEventFilter(this);
    keepEnterFor(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListGrid::sortByTitle);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { sectionResizedByOperator(column, newSize); });
    // New rows (a load, or rows an editor sets) may need other widths. The
    // view has reset its header by the time this runs.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListGrid::applyColumnLayout);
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
    m_model->setColumns(columns); // lays the columns out through modelReset
}

void ListGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        // The skin's fonts are known only now: measure again.
        m_shownOnce = true;
        m_view->horizontalHeader()->ensurePolished();
        m_view->ensurePolished();
        applyColumnLayout();
    }
}

void ListGrid::applyColumnLayout()
{
    const QList<GridColumn> &cols = m_model->columns();
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_fitting = true;
    for (int i = 0; i < cols.size(); ++i)
        m_view->setColumnHidden(i, cols.at(i).hidden);
    m_fitting = false;
    m_footer->setVisible(m_footerOn && m_footer->hasContent());
    measureColumns();
    fitColumns();
}

QList<int> ListGrid::sampleRows() const
{
    const int rows = m_model->rowCount();
    QList<int> out;
    if (rows <= kHeadRows + kSpreadRows) {
        out.resize(rows);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    for (int r = 0; r < kHeadRows; ++r)
        out << r;
    // The rows on screen, wherever the list is scrolled to.
    const int top = qMax(0, m_view->rowAt(0));
    const int rowHeight = qMax(1, m_view->verticalHeader()->defaultSectionSize());
    const int onScreen = m_view->viewport()->height() / rowHeight + 1;
    for (int r = qMax(top, kHeadRows); r < qMin(rows, top + onScreen); ++r)
        out << r;
    for (int k = 0; k < kSpreadRows; ++k)
        out << kHeadRows + int(qint64(rows - kHeadRows) * k / kSpreadRows);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int ListGrid::widestText(const GridColumn &col, const QList<int> &rows)
{
    // Laying out every text costs a few microseconds each, too much for a
    // load of a long list. A text's width is the sum of its characters'
    // widths, which are looked up once; only the widest few by that sum are
    // laid out for real, in case shaping makes them wider.
    const QFontMetricsF fm(m_view->font());
    constexpr int kLaidOut = 3;
    QList<std::pair<qreal, QString>> widest; // at most kLaidOut, widest first
    qreal most = 0;
    for (int r : rows) {
        const QString text = formatGridValue(m_model->record(r).value(col.field), col);
        qreal w = 0;
        for (const QChar ch : text) {
            auto it = m_charWidths.constFind(ch.unicode());
            if (it == m_charWidths.constEnd())
                it = m_charWidths.insert(ch.unicode(), fm.horizontalAdvance(ch));
            w += *it;
        }
        if (widest.size() < kLaidOut || w > widest.last().first) {
            auto at = std::find_if(widest.begin(), widest.end(), [w](const auto &e) { return w > e.first; });
            widest.insert(at, {w, text});
            if (widest.size() > kLaidOut)
                widest.removeLast();
        }
        most = qMax(most, w);
    }
    for (const auto &[w, text] : std::as_const(widest))
        most = qMax(most, fm.horizontalAdvance(text));
    return int(std::ceil(most));
}

void ListGrid::measureColumns()
{
    const QList<GridColumn> &cols = m_model->columns();
    QHeaderView *header = m_view->horizontalHeader();
    const QFontMetrics fm = m_view->fontMetrics();
    // The item delegate keeps this margin on each side of a cell's text; the
    // grid line takes one more pixel, and two more keep the text off it.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    const int extra = 2 * margin + 3;
    const int checkWidth = m_view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_view) + extra;
    // Eight characters of a name tell rows apart; a long column is not cut shorter.
    m_readableWidth = fm.horizontalAdvance(QString(8, QChar(0x6587))) + extra;
    m_charWidths.clear(); // the font may have changed
    m_textExtra = extra;
    const QList<int> rows = sampleRows();
    m_minimumWidths.clear();
    m_contentWidths.clear();
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn &col = cols.at(c);
        const int caption = header->sectionSizeHint(c);
        int content = qMax(caption, col.width);
        if (!col.hidden) {
            if (col.check) {
                content = qMax(content, checkWidth);
            } else if (!col.codes.isEmpty()) {
                // A code column shows nothing but its captions.
                for (const QString &code : col.codes)
                    content = qMax(content, fm.horizontalAdvance(code) + extra);
            } else {
                content = qMax(content, widestText(col, rows) + extra);
            }
            if (col.footer != GridColumn::Footer::None)
                content = qMax(content, m_footer->fontMetrics().horizontalAdvance(m_model->footerText(c)) + 8);
        }
        // A number or a date is never cut ("999…" would mislead): the grid
        // scrolls sideways rather.
        const bool formatted = !col.format.isEmpty() && col.codes.isEmpty();
        m_minimumWidths << (formatted ? content : caption);
        m_contentWidths << content;
    }
}

void ListGrid::fitColumns()
{
    if (m_fitting || m_contentWidths.size() != m_model->columnCount())
        return;
    // New widths can show or hide a scroll bar and so change the viewport's
    // width once more; a second pass settles it.
    for (int pass = 0; pass < 3; ++pass) {
        const int room = m_view->viewport()->width();
        fitColumnsTo(room);
        if (m_view->viewport()->width() == room)
            break;
    }
}

void ListGrid::fitColumnsTo(int room)
{
    const QList<GridColumn> &cols = m_model->columns();
    QHeaderView *header = m_view->horizontalHeader();
    // Visible columns in the order shown; the operator's widths stay as they are.
    QList<int> free;
    QList<int> minimum;
    QList<int> wanted;
    QList<int> readable;
    int lastShown = -1;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || c >= cols.size() || header->isSectionHidden(c))
            continue;
        lastShown = c;
        const auto own = m_operatorWidths.constFind(cols.at(c).field.toLower());
        if (own != m_operatorWidths.constEnd()) {
            room -= *own;
            continue;
        }
        free << c;
        minimum << m_minimumWidths.at(c);
        wanted << m_contentWidths.at(c);
        // The width the window chose for the column counts as readable.
        readable << qMax(m_readableWidth, cols.at(c).width);
    }
    if (lastShown < 0)
        return;
    const QList<int> widths = shareWidths(minimum, wanted, readable, qMax(0, room));
    m_fitting = true;
    for (int i = 0; i < free.size(); ++i) {
        int w = widths.at(i);
        if (free.at(i) == lastShown)
            w = qMax(w, room - std::accumulate(widths.begin(), widths.end() - 1, 0));
        header->resizeSection(free.at(i), w);
    }
    for (int c = 0; c < cols.size(); ++c) {
        const auto own = m_operatorWidths.constFind(cols.at(c).field.toLower());
        if (own != m_operatorWidths.constEnd() && !header->isSectionHidden(c))
            header->resizeSection(c, *own);
    }
    m_fitting = false;
}

void ListGrid::sectionResizedByOperator(int column, int newSize)
{
    // Only a drag on the header is the operator's choice; the view resizes
    // sections on its own too (a reset, a hidden column).
    if (m_fitting || !m_headerPressed || column < 0 || column >= m_model->columnCount() || m_view->isColumnHidden(column))
        return;
    m_operatorWidths.insert(m_model->columns().at(column).field.toLower(), newSize);
    fitColumns();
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
    m_footerOn = on;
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

ListGrid::~ListGrid()
{
    // The view and its viewports are deleted after this object's members:
    // the events their destruction sends must not reach this filter.
    m_view->horizontalHeader()->viewport()->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
}

bool ListGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
        return false;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        return false;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::ToolTip) {
        // A text cut short shows whole under the mouse.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString text = index.data().toString();
        if (!text.isEmpty() &&
            m_view->fontMetrics().horizontalAdvance(text) + m_textExtra > m_view->columnWidth(index.column()))
            QToolTip::showText(help->globalPos(), text, m_view->viewport(), m_view->visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    if (watched == m_view && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        measureColumns();
        fitColumns();
    }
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
