/*
 * Holds the template being designed and turns surface gestures and menu commands into edits of it.
 * A press only records the point and the item under it; dragTo marks a drag and reports a rubber
 * band, and release then adds, moves or selects. Every editing method checks first whether
 * anything would change and then calls remember(), which pushes a snapshot of the template and
 * current index onto the undo list and empties the redo list. isModified compares the undo depth
 * with the depth stored at the last save. Edge shifts go through 64-bit sums clamped to the int
 * range.
 */
#include "display/DesignerModel.h"

#include "app/ImageUtil.h"
#include "app/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Steps kept for undo; older ones are dropped.
constexpr int kMaxUndo = 200;

// Item edges come from files and may hold any integer: every shift saturates
// instead of overflowing.
int addClamped(int value, qint64 delta)
{
    // The sum is taken in 64 bits, so it cannot wrap before the clamp; for example, an edge at
    // INT_MAX shifted by 5 stays at INT_MAX.
    const qint64 sum = qint64(value) + delta;
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void shiftItem(TDisplayText &item, qint64 dx, qint64 dy)
{
    item.Left = addClamped(item.Left, dx);
    item.Right = addClamped(item.Right, dx);
    item.Top = addClamped(item.Top, dy);
    item.Bottom = addClamped(item.Bottom, dy);
}

// Nearest integer, halves to the even one.
qint64 roundHalfEven(double x)
{
    // Worked cases: 2.5 gives floor 2, diff 0.5, and 2 is even, so 2; 3.5 gives 4; -2.5 gives
    // floor -3, which is odd, so -2.
    const double f = std::floor(x);
    const double diff = x - f;
    double r = f;
    if (diff > 0.5)
        r = f + 1;
    else if (diff == 0.5)
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    return qint64(std::clamp<double>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

DesignerModel::DesignerModel() = default;

// Selection flags stored in the template are cleared, so a loaded template starts with nothing
// selected. A saved depth of 0 matches the empty undo list, so isModified is false.
void DesignerModel::reset(const DisplayTemplate &t)
{
    m_t = t;
    for (TDisplayText &item : m_t.items)
        item.Selected = false;
    m_current = -1;
    m_addText = false;
    m_pressed = QPoint();
    m_dragging = false;
    m_undo.clear();
    m_redo.clear();
    m_savedDepth = 0;
}

QList<int> DesignerModel::selectedIndexes() const
{
    QList<int> out;
    for (int i = 0; i < m_t.items.size(); ++i)
        if (m_t.items.at(i).Selected)
            out.append(i);
    return out;
}

QRect DesignerModel::hitRect(const TDisplayText &item)
{
    // Far-off edges are pulled in to a range where growing the rectangle
    // cannot overflow; no point of the surface lies out there anyway.
    static constexpr int kFar = 1 << 24;
    // kFar is 2^24, so growing the rectangle by 4 pixels stays far inside the int range.
    const auto pull = [](int v) { return std::clamp(v, -kFar, kFar); };
    const QRect r = NormalizeRect(QRect(QPoint(pull(item.Left), pull(item.Top)), QPoint(pull(item.Right), pull(item.Bottom))));
    return r.adjusted(-4, -4, 4, 4);
}

int DesignerModel::itemAt(const QPoint &p) const
{
    // The scan runs from the last item down, so the item drawn on top wins where items overlap.
    // The drawn rectangle is only tried where m_drawn has an entry for that index.
    for (int i = m_t.items.size() - 1; i >= 0; --i) {
        if (hitRect(m_t.items.at(i)).contains(p))
            return i;
        if (i < m_drawn.size() && m_drawn.at(i).normalized().adjusted(-4, -4, 4, 4).contains(p))
            return i;
    }
    return -1;
}

void DesignerModel::press(const QPoint &p)
{
    // Selection is left alone here; it changes only on release, which can tell a click from a
    // drag.
    m_current = itemAt(p);
    m_pressed = p;
    m_dragging = false;
}

bool DesignerModel::dragTo(const QPoint &p, bool ctrl, QRect *outline)
{
    // Ctrl never starts a drag, so a Ctrl click reaches the selection branch of release. Nothing
    // moves during the drag: the outline is worked out on a copy, and the move happens on release.
    if (!hasCurrent() || ctrl)
        return false;
    m_dragging = true;
    if (outline) {
        TDisplayText moved = m_t.items.at(m_current);
        const QPoint d = p - m_pressed;
        shiftItem(moved, d.x(), d.y());
        *outline = NormalizeRect(QRect(QPoint(moved.Left, moved.Top), QPoint(moved.Right, moved.Bottom)));
        // The band follows the item where it is drawn (a centred one stands
        // away from its Left).
        if (m_current < m_drawn.size() && !m_drawn.at(m_current).isNull())
            *outline = m_drawn.at(m_current).normalized().translated(d);
    }
    return true;
}

void DesignerModel::release(const QPoint &p, bool ctrl)
{
    // remember() runs before the append, so one undo removes the new item. The new item becomes
    // current, and the mode switches off after a single drop.
    if (m_addText) {
        remember();
        if (hasCurrent())
            m_t.items[m_current].Selected = false;
        m_t.items.append(TDisplayText::newDesignerItem(p.x(), p.y()));
        m_current = m_t.items.size() - 1;
        m_addText = false;
    } else if (m_dragging && hasCurrent()) {
        const QPoint d = p - m_pressed;
        // A drag that ends where it began records no undo step.
        if (!d.isNull()) {
            remember();
            shiftItem(m_t.items[m_current], d.x(), d.y());
        }
    } else {
        m_current = itemAt(p);
        // A plain click clears every flag and then toggles the hit item, so it ends up selected
        // alone. With Ctrl held, the toggle adds the item or removes it from the selection.
        if (!ctrl)
            for (TDisplayText &item : m_t.items)
                item.Selected = false;
        if (hasCurrent())
            m_t.items[m_current].Selected = !m_t.items.at(m_current).Selected;
    }
    m_dragging = false;
}

bool DesignerModel::deleteCurrent()
{
    if (!hasCurrent())
        return false;
    remember();
    m_t.items.removeAt(m_current);
    // Indexes after the removed item move down by one, so no item stays current.
    m_current = -1;
    return true;
}

void DesignerModel::nudgeSelected(int dx, int dy)
{
    const QList<int> sel = selectedIndexes();
    // Nothing is recorded when there is no selection or no movement.
    if (sel.isEmpty() || (dx == 0 && dy == 0))
        return;
    remember();
    for (int i : sel)
        shiftItem(m_t.items[i], dx, dy);
}

bool DesignerModel::clearAll()
{
    if (m_t.items.isEmpty())
        return false;
    remember();
    m_t.items.clear();
    m_current = -1;
    return true;
}

bool DesignerModel::copyCurrent()
{
    if (!hasCurrent())
        return false;
    remember();
    // The copy goes at the end of the list, 20 pixels right and down. The original item stays
    // current.
    TDisplayText copy = m_t.items.at(m_current);
    shiftItem(copy, 20, 20);
    copy.Selected = false;
    m_t.items.append(copy);
    return true;
}

bool DesignerModel::setSelectedColor(const QColor &c)
{
    // True with a current item even when no colour changes: false is what
    // makes the window say that nothing is chosen.
    if (!hasCurrent())
        return false;
    const int value = TemplateItem::winColor(c);
    const QList<int> sel = selectedIndexes();
    // A step is recorded only when some selected item really changes colour. A current item that
    // is not selected keeps its colour, but the call still returns true.
    const bool changes = std::any_of(sel.cbegin(), sel.cend(), [&](int i) { return m_t.items.at(i).FontColor != value; });
    if (changes) {
        remember();
        for (int i : sel)
            m_t.items[i].FontColor = value;
    }
    return true;
}

bool DesignerModel::alignLeft()
{
    if (!hasCurrent())
        return false;
    // The current item gives the reference edge even when it is not itself selected. For example,
    // with reference Left 100, a selected item at 130..230 is shifted by -30 to 100..200.
    const int left = m_t.items.at(m_current).Left;
    const QList<int> sel = selectedIndexes();
    const bool changes = std::any_of(sel.cbegin(), sel.cend(), [&](int i) { return m_t.items.at(i).Left != left; });
    if (!changes)
        return false;
    remember();
    // Each item keeps its width: Right moves with Left.
    for (int i : sel)
        shiftItem(m_t.items[i], qint64(left) - m_t.items.at(i).Left, 0);
    return true;
}

bool DesignerModel::alignTop()
{
    if (!hasCurrent())
        return false;
    const int top = m_t.items.at(m_current).Top;
    const QList<int> sel = selectedIndexes();
    const bool changes = std::any_of(sel.cbegin(), sel.cend(), [&](int i) { return m_t.items.at(i).Top != top; });
    if (!changes)
        return false;
    remember();
    // Each item keeps its height: Bottom moves with Top.
    for (int i : sel)
        shiftItem(m_t.items[i], 0, qint64(top) - m_t.items.at(i).Top);
    return true;
}

bool DesignerModel::spaceVertically()
{
    const QList<int> sel = selectedIndexes();
    if (sel.size() < 3)
        return false;
    QList<TDisplayText> items;
    for (int i : sel)
        items.append(m_t.items.at(i));
    // The selected indexes serve as positions for the sort key. Only Top is written back, so each
    // Bottom stays where it was.
    const QList<int> tops = spacedTops(items, sel);
    bool changes = false;
    for (int k = 0; k < sel.size(); ++k)
        changes = changes || m_t.items.at(sel.at(k)).Top != tops.at(k);
    if (!changes)
        return false;
    remember();
    for (int k = 0; k < sel.size(); ++k)
        m_t.items[sel.at(k)].Top = tops.at(k);
    return true;
}

bool DesignerModel::importItems(const QList<TDisplayText> &items)
{
    if (items.isEmpty())
        return false;
    remember();
    for (TDisplayText item : items) {
        item.Selected = false;
        m_t.items.append(item);
    }
    return true;
}

void DesignerModel::resetPictureArea()
{
    TemplateRow &r = m_t.row;
    // 88, 208, 313 × 441 is the area this command restores; when the area already equals it, no
    // undo step is recorded.
    if (r.PICLeft == 88 && r.PICTop == 208 && r.PICWidth == 313 && r.PICHeight == 441)
        return;
    remember();
    r.PICLeft = 88;
    r.PICTop = 208;
    r.PICWidth = 313;
    r.PICHeight = 441;
}

void DesignerModel::setPictureVisible(bool on)
{
    const int value = on ? 1 : 0;
    if (m_t.row.IncludePIC == value)
        return;
    remember();
    m_t.row.IncludePIC = value;
}

void DesignerModel::adjustPictureArea(int dLeft, int dTop, int dWidth, int dHeight)
{
    TemplateRow &r = m_t.row;
    // Left and top saturate like the item edges; only width and height have the lower bound of 1.
    const int left = addClamped(r.PICLeft, dLeft);
    const int top = addClamped(r.PICTop, dTop);
    // The area never shrinks below one pixel, so it stays visible to grow again.
    const int width = std::max(1, addClamped(r.PICWidth, dWidth));
    const int height = std::max(1, addClamped(r.PICHeight, dHeight));
    if (left == r.PICLeft && top == r.PICTop && width == r.PICWidth && height == r.PICHeight)
        return;
    remember();
    r.PICLeft = left;
    r.PICTop = top;
    r.PICWidth = width;
    r.PICHeight = height;
}

void DesignerModel::setBackground(const QImage &picture, const QByteArray &jpegBytes)
{
    // A step is recorded on every call, even when the same picture is set again.
    remember();
    m_t.background = picture;
    m_t.backgroundJpeg = jpegBytes;
    m_current = -1;
}

void DesignerModel::setName(const QString &name)
{
    if (m_t.row.ModelName == name)
        return;
    remember();
    m_t.row.ModelName = name;
}

void DesignerModel::setKind(int kind)
{
    if (m_t.row.ModelType == kind)
        return;
    remember();
    m_t.row.ModelType = kind;
}

bool DesignerModel::replaceCurrent(const TDisplayText &item)
{
    if (!hasCurrent())
        return false;
    TDisplayText next = item;
    // Edges are swapped here as well, so the stored item is normalised whoever the caller is.
    // Selected is copied over before the comparison, so the selection flag alone never counts as
    // an edit.
    swapReversedEdges(next);
    // The dialog edits properties, not the selection.
    next.Selected = m_t.items.at(m_current).Selected;
    if (next == m_t.items.at(m_current))
        return false;
    remember();
    m_t.items[m_current] = next;
    return true;
}

bool DesignerModel::canUndo() const
{
    return !m_undo.isEmpty();
}

bool DesignerModel::canRedo() const
{
    return !m_redo.isEmpty();
}

void DesignerModel::restore(const Snapshot &s)
{
    m_t = s.t;
    m_current = s.current;
    // The restored current index is checked against the restored item list and falls back to -1
    // when out of range.
    if (!hasCurrent())
        m_current = -1;
    m_dragging = false;
}

bool DesignerModel::undo()
{
    if (m_undo.isEmpty())
        return false;
    // The present state goes onto the redo list first, so redo can return to it.
    m_redo.append(Snapshot{m_t, m_current});
    restore(m_undo.takeLast());
    return true;
}

bool DesignerModel::redo()
{
    if (m_redo.isEmpty())
        return false;
    m_undo.append(Snapshot{m_t, m_current});
    restore(m_redo.takeLast());
    return true;
}

bool DesignerModel::isModified() const
{
    // Example: saved at depth 3, one undo gives depth 2, so the template is modified; redo gives 3
    // again, so it is not. A saved depth of -1 never matches, so the model stays modified until
    // the next save.
    return m_savedDepth != m_undo.size();
}

void DesignerModel::markSaved()
{
    m_savedDepth = int(m_undo.size());
}

void DesignerModel::remember()
{
    // The saved state sat on the redo side: the new change drops it for good.
    if (m_savedDepth > m_undo.size())
        m_savedDepth = -1;
    m_redo.clear();
    m_undo.append(Snapshot{m_t, m_current});
    if (m_undo.size() > kMaxUndo) {
        m_undo.removeFirst();
        // Depths count from the oldest step; the saved one may just have gone.
        if (m_savedDepth >= 0)
            --m_savedDepth;
    }
}

QList<int> DesignerModel::spacedTops(const QList<TDisplayText> &items)
{
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i)
        positions.append(i);
    return spacedTops(items, positions);
}

QList<int> DesignerModel::spacedTops(const QList<TDisplayText> &items, const QList<int> &positions)
{
    QList<int> tops;
    for (const TDisplayText &item : items)
        tops.append(item.Top);
    const qsizetype n = items.size();
    // Fewer than three items, or a positions list of another length, returns the Tops unchanged.
    if (n < 3 || positions.size() != n)
        return tops;

    qint64 a = items.first().Top;
    qint64 b = items.first().Bottom;
    for (const TDisplayText &item : items) {
        a = std::min<qint64>(a, item.Top);
        b = std::max<qint64>(b, item.Bottom);
    }
    // The items are spread over the span from the smallest Top to the largest Bottom. Example:
    // Tops 10, 50, 30 with Bottoms 20, 60, 40 give a=10, b=60 and step 50/3+3 ≈ 19.67.
    const double step = double(b - a) / double(n) + 3.0;

    // Sorted as text, as the operators know it: a Top of more than five
    // digits or a list position of two digits sorts by its characters.
    QList<QPair<QString, int>> keyed;
    for (qsizetype i = 0; i < n; ++i)
        keyed.append({PadLeftZeros(QString::number(items.at(i).Top), 5) + QLatin1Char(' ') + QString::number(positions.at(i)), int(i)});
    // QString comparison orders by character codes, not by numeric value, and stable_sort keeps
    // list order for equal keys.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &x, const auto &y) { return x.first < y.first; });

    for (qsizetype c = 0; c < n; ++c)
        tops[keyed.at(c).second] = int(roundHalfEven(double(a) + step * double(c)));
    return tops;
}

void DesignerModel::swapReversedEdges(TDisplayText &item)
{
    // Equal edges also take the swap, which leaves them unchanged.
    if (item.Top >= item.Bottom)
        std::swap(item.Top, item.Bottom);
    if (item.Left >= item.Right)
        std::swap(item.Left, item.Right);
}
