/*
 * Shows the lot's paddle numbers in a square k × k table that fills the viewport, and reports the
 * chosen paddle through paddleChosen, either by a mouse click or by Return, Enter or Space on the
 * current cell. setPaddles stores the list and asks PaddleGridLayout for the side. ResetGrid then
 * rebuilds every cell from m_paddles and m_k, and resizeEvent calls it again so the cells follow
 * the widget's size. paddleAt and indexOfPaddle map between cells and paddles through the same
 * row-major order.
 */
#include "bidding/ui/PaddleGrid.h"

#include "bidding/PaddleGridLayout.h"

#include <QHeaderView>
#include <QKeyEvent>

PaddleGrid::PaddleGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("paddleGrid"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty cell yields 0 from paddleAt, so a click there emits nothing.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (const int hp = paddleAt(row, column))
            emit paddleChosen(hp);
    });
}

void PaddleGrid::setPaddles(const QList<int> &paddles)
{
    m_paddles = paddles;
    ResetGrid(PaddleGridLayout::side(int(paddles.size())));
}

void PaddleGrid::ResetGrid(int k)
{
    // Clamped to at least 1 so that the divisions by m_k here and in indexOfPaddle never divide by
    // zero.
    m_k = std::max(k, 1);
    // Every rebuild starts from an empty table, so cells from a previous, larger paddle list do
    // not remain.
    clear();
    setRowCount(m_k);
    setColumnCount(m_k);
    const QSize area = viewport()->size();
    const PaddleGridLayout::Cells c = PaddleGridLayout::cells(m_k, area.width(), area.height());
    QFont gridFont = font();
    gridFont.setPointSize(c.fontSize);
    for (int i = 0; i < m_k; ++i) {
        // Rows and columns get at least 8 pixels even when the layout computes less for a tiny
        // viewport.
        setRowHeight(i, std::max(c.rowHeight, 8));
        setColumnWidth(i, std::max(c.columnWidth, 8));
    }
    // The smaller side of a cell, also floored at 8, is the box each number's font must fit in.
    const int fit = std::max(std::min(c.columnWidth, c.rowHeight), 8);
    // Paddles are placed row by row: with k = 4, the paddle at index 6 goes to row 1, column 2.
    for (int i = 0; i < m_paddles.size(); ++i) {
        const QString text = QString::number(m_paddles.at(i));
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        QFont f = gridFont;
        f.setPointSize(PaddleGridLayout::GetFontSize(gridFont, text, fit));
        item->setFont(f);
        setItem(i / m_k, i % m_k, item);
    }
}

int PaddleGrid::paddleAt(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    // toInt gives 0 for text that is not a number.
    return it ? it->text().toInt() : 0;
}

QModelIndex PaddleGrid::indexOfPaddle(int hpCode) const
{
    const qsizetype i = m_paddles.indexOf(hpCode);
    // Uses the same placement as ResetGrid; a paddle that is not in the list gives an invalid
    // index.
    return i < 0 ? QModelIndex() : model()->index(int(i) / m_k, int(i) % m_k);
}

void PaddleGrid::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first so that ResetGrid reads the viewport's new size.
    QTableWidget::resizeEvent(event);
    ResetGrid(m_k);
}

void PaddleGrid::keyPressEvent(QKeyEvent *event)
{
    // Other keys, and these keys on an empty cell, fall through to the table's own handling, such
    // as moving between cells.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (const int hp = paddleAt(currentRow(), currentColumn())) {
            emit paddleChosen(hp);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}
