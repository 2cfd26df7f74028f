#pragma once

#include "display/TemplateStore.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

// What the template designer edits, without a window: the template in
// memory, the current item, the selection, the add-text mode, the mouse and
// key rules of the surface, the menu commands, and undo/redo of every
// change. The designer window turns its mouse, keys and menus into these
// calls and draws `t` through the template renderer.
class DesignerModel
{
public:
    DesignerModel();

    // The template being edited (never stored until the window saves it).
    DisplayTemplate &t() { return m_t; }
    const DisplayTemplate &t() const { return m_t; }
    // Starts over on a loaded (or new) template: no current item, nothing
    // selected, empty undo history, not modified.
    void reset(const DisplayTemplate &t);

    // Index into t().items of the current item, -1 for none.
    int current() const { return m_current; }
    bool hasCurrent() const { return m_current >= 0 && m_current < m_t.items.size(); }
    QList<int> selectedIndexes() const;

    // "添加文字": the next release drops a new item.
    void setAddTextMode(bool on) { m_addText = on; }
    bool addTextMode() const { return m_addText; }

    // The rectangle a press hits: the item's edges normalised, grown by 4
    // pixels on every side.
    static QRect hitRect(const TDisplayText &item);
    // The topmost item whose hit rectangle holds the point, -1 for none.
    int itemAt(const QPoint &p) const;
    // Where the surface last drew each item (a centred item stands away
    // from its Left); a press hits an item there too.
    void setDrawnRects(const QList<QRect> &rects) { m_drawn = rects; }

    // Mouse rules of the surface (left button only; the window ignores the
    // right one).
    void press(const QPoint &p);
    // A move with the left button held; true when this is a drag (a current
    // item and no Ctrl), and *outline is the current item's rectangle shifted
    // by the distance from the press (the rubber band to draw).
    bool dragTo(const QPoint &p, bool ctrl, QRect *outline);
    bool dragging() const { return m_dragging; }
    // Release: drops a new item in add-text mode, moves the pressed item
    // after a drag, else selects (Ctrl adds or removes; a plain click selects
    // the item alone, empty space clears the selection).
    void release(const QPoint &p, bool ctrl);

    // Keys: Del deletes the current item; Ctrl+arrows move every selected
    // item one pixel. True when the key was one of these.
    bool deleteCurrent();
    void nudgeSelected(int dx, int dy);

    // Menu commands. Each returns false when it did nothing.
    bool clearAll();                       // after the window's question
    bool copyCurrent();                    // +20, +20, not selected
    bool setSelectedColor(const QColor &c); // the window says "没有选择项目！" without a current item
    bool alignLeft();
    bool alignTop();
    bool spaceVertically();                // at least three selected; only Top changes
    bool importItems(const QList<TDisplayText> &items);
    void resetPictureArea();               // 88, 208, 313 × 441
    void setPictureVisible(bool on);
    // The eight picture-area buttons: width/left/height/top by ±1.
    void adjustPictureArea(int dLeft, int dTop, int dWidth, int dHeight);
    void setBackground(const QImage &picture, const QByteArray &jpegBytes); // clears the current item
    void setName(const QString &name);
    void setKind(int kind);
    // The properties dialog's result for the current item (edges already
    // swapped when reversed).
    bool replaceCurrent(const TDisplayText &item);

    // Undo and redo of every change above (not of press or selection).
    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();
    // Changed since reset() or markSaved().
    bool isModified() const;
    void markSaved();

    // The vertical spacing rule on its own (tests): the new Top of each of
    // the items, in their list order.
    static QList<int> spacedTops(const QList<TDisplayText> &items);
    // The same with each item's position in the whole list for the sort key
    // (positions[i] belongs to items[i]).
    static QList<int> spacedTops(const QList<TDisplayText> &items, const QList<int> &positions);
    // The properties dialog's edge rule: Top ≥ Bottom swaps the two, Left ≥
    // Right swaps the two.
    static void swapReversedEdges(TDisplayText &item);

private:
    void remember(); // before a change: snapshot for undo, redo cleared

    DisplayTemplate m_t;
    QList<QRect> m_drawn;
    int m_current = -1;
    bool m_addText = false;
    QPoint m_pressed;
    bool m_dragging = false;
    struct Snapshot
    {
        DisplayTemplate t;
        int current = -1;
    };
    void restore(const Snapshot &s);
    QList<Snapshot> m_undo;
    QList<Snapshot> m_redo;
    int m_savedDepth = 0; // undo depth at the last save; -1 when unreachable
};
