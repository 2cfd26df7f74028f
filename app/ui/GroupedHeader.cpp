/*
 * Paints captions written "group|title" as a two-line header. paintSection draws each column's own
 * title in the lower half, or over the whole height when the caption has no "|". paintEvent then
 * walks the shown columns in view order and draws one band across each run of neighbours with the
 * same group over the upper half. sizeHint, paintSection and paintEvent all check hasGroups first,
 * so a header with no grouped shown caption behaves as a plain QHeaderView. The split is at the
 * last "|", so "A|B|c" has group "A|B" and title "c".
 */
#include "app/ui/GroupedHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

GroupedHeader::GroupedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

QString GroupedHeader::caption(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

bool GroupedHeader::hasGroups() const
{
    if (!model())
        return false;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i) && caption(i).contains(u'|'))
            return true;
    return false;
}

QSize GroupedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (hasGroups())
        s.setHeight(s.height() * 2 - 2);
    return s;
}

void GroupedHeader::drawCell(QPainter *painter, const QRect &rect, int logicalIndex, const QString &text,
                             bool withSortMark) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    // Only a lower title cell can carry the sort mark; the group bands pass false.
    if (withSortMark && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                        : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GroupedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString text = caption(logicalIndex);
    if (!hasGroups()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const int cut = text.lastIndexOf(u'|');
    // A caption without a group fills both lines, so the band pass leaves it alone.
    if (cut < 0) {
        drawCell(painter, rect, logicalIndex, text, true);
        return;
    }
    // The lower line; the group's band is drawn over the upper line once.
    QRect lower = rect;
    lower.setTop(rect.top() + rect.height() / 2);
    drawCell(painter, lower, logicalIndex, text.mid(cut + 1), true);
}

void GroupedHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (!hasGroups())
        return;
    QPainter p(viewport());
    const int half = viewport()->height() / 2;
    // Runs of neighbouring shown columns with the same group, in view order.
    QString group;
    int first = -1;
    int left = 0, right = 0;
    // A band is drawn only for an open run; first, the run's first logical column, stands as the
    // section for the style option.
    auto flush = [&] {
        if (first >= 0 && !group.isEmpty())
            drawCell(&p, QRect(left, 0, right - left, half), first, group, false);
        first = -1;
        group.clear();
    };
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        // Hidden columns take no space, so they do not split a run of the same group.
        if (isSectionHidden(logical))
            continue;
        const QString text = caption(logical);
        const int cut = text.lastIndexOf(u'|');
        const QString g = cut < 0 ? QString() : text.left(cut);
        const int x = sectionViewportPosition(logical);
        // An ungrouped column, a change of group or no open run closes the current run. Groups A,
        // A, B, none, A give three bands: over columns one and two, over three, and over five.
        if (g.isEmpty() || g != group || first < 0) {
            flush();
            if (!g.isEmpty()) {
                group = g;
                first = logical;
                left = x;
            }
        }
        // Extends the open run to this column's right edge; after an ungrouped column first is -1,
        // so this value is unused.
        right = x + sectionSize(logical);
    }
    flush();
}
