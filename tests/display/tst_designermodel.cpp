// The designer's rules without its window: mouse gestures, keys, the menu
// commands, the vertical spacing and edge swap rules, and undo/redo with the
// modified flag.
#include "display/DesignerModel.h"

#include <QtTest>

#include <limits>

namespace {

// A text item with the given edges as stored, reversed or not, and fixed font, size and colour
// 255.
TDisplayText item(int left, int top, int right, int bottom, const QString &text = QStringLiteral("文本"))
{
    TDisplayText t;
    t.Text = text;
    t.Left = left;
    t.Top = top;
    t.Right = right;
    t.Bottom = bottom;
    t.FontName = QStringLiteral("宋体");
    t.FontSize = 32;
    t.FontColor = 255;
    return t;
}

// Tops and bottoms in pairs; every item spans 100..200 horizontally.
QList<TDisplayText> column(const QList<int> &tops, const QList<int> &bottoms)
{
    QList<TDisplayText> out;
    // The count of tops sets the number of items. bottoms must have at least as many entries.
    for (int i = 0; i < tops.size(); ++i)
        out.append(item(100, tops.at(i), 200, bottoms.at(i)));
    return out;
}

// A: 0, B: 1 beside it, C: 2 below A, D: 3 overlapping A's lower right,
// E: 4 with reversed edges, F: 5 far outside the surface with an empty text.
DisplayTemplate surface()
{
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("竞价");
    // E is stored with left 700 past right 600 and top 500 below bottom 450. Its ordered box is
    // 600..700 by 450..500.
    t.items = {item(100, 100, 200, 140), item(300, 100, 400, 140), item(100, 300, 200, 340),
               item(150, 120, 250, 160), item(700, 500, 600, 450), item(-5000, 3000, -4800, 3040, QString())};
    return t;
}

// Top-left corners in list order, so one comparison shows which items moved and where.
QList<QPoint> topLefts(const DesignerModel &m)
{
    QList<QPoint> out;
    for (const TDisplayText &t : m.t().items)
        out.append(QPoint(t.Left, t.Top));
    return out;
}

// Runs a gesture script: "c x y" click, "C x y" Ctrl-click, "p x y" press,
// "m x y" move, "M x y" move with Ctrl, "r x y" release, "R x y" release with
// Ctrl, "a" the add-text button.
void play(DesignerModel &m, const QString &script)
{
    // Steps are separated by semicolons, and extra spaces are collapsed before the fields are
    // split.
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = step.simplified().split(QLatin1Char(' '));
        // The first letter of the first field selects the step. Letters the script does not define
        // are skipped.
        const QChar op = f.at(0).at(0);
        // The add-text step takes no coordinates, so it is handled before any are parsed.
        if (op == QLatin1Char('a')) {
            m.setAddTextMode(true);
            continue;
        }
        const QPoint p(f.at(1).toInt(), f.at(2).toInt());
        QRect outline;
        // A click is a press and a release at the same point, so it can never move an item.
        if (op == QLatin1Char('c') || op == QLatin1Char('C')) {
            m.press(p);
            m.release(p, op == QLatin1Char('C'));
        } else if (op == QLatin1Char('p')) {
            m.press(p);
        } else if (op == QLatin1Char('m') || op == QLatin1Char('M')) {
            // The outline rectangle is filled in and thrown away. Only the model's state is
            // checked afterwards.
            m.dragTo(p, op == QLatin1Char('M'), &outline);
        } else if (op == QLatin1Char('r') || op == QLatin1Char('R')) {
            m.release(p, op == QLatin1Char('R'));
        }
    }
}

} // namespace

// Drives DesignerModel directly, with no widgets, and runs without a GUI.
class TestDesignerModel : public QObject
{
    Q_OBJECT
private slots:
    void spacedTops_data();
    void spacedTops();
    void spaceVerticallyUsesWholeListPositions();
    void swapReversedEdges_data();
    void swapReversedEdges();
    void gestures_data();
    void gestures();
    void dragOutlineFollowsTheMouse();
    void nudgesMoveOnlyTheSelection();
    void copyClearDelete();
    void alignKeepsSize();
    void colourOfTheSelection();
    void pictureAreaAndRow();
    void replaceCurrentSwapsEdges();
    void staleCurrentNeverCrashes();
    void undoRedoChain();
    void modifiedThroughSaveUndoRedo();
    void historyIsCapped();
};

void TestDesignerModel::spacedTops_data()
{
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<QList<int>>("bottoms");
    QTest::addColumn<QList<int>>("positions"); // empty: 0, 1, 2, ...
    QTest::addColumn<QList<int>>("expected");

    // a = 0, b = 144, n = 3: step 48 + 3.
    QTest::newRow("three items, unequal gaps") << QList<int>{0, 10, 100} << QList<int>{44, 54, 144} << QList<int>{}
                                               << QList<int>{0, 51, 102};
    QTest::newRow("list order is not top order") << QList<int>{100, 0, 10} << QList<int>{144, 44, 54} << QList<int>{}
                                                 << QList<int>{102, 0, 51};
    // Step 2 / 4 + 3 = 3.5: 3.5 -> 4, 7, 10.5 -> 10.
    QTest::newRow("halves to even") << QList<int>{0, 1, 1, 1} << QList<int>{2, 2, 2, 2} << QList<int>{}
                                    << QList<int>{0, 4, 7, 10};
    // From 1: 4.5 -> 4, 8, 11.5 -> 12.
    QTest::newRow("halves to even from an odd start") << QList<int>{1, 2, 2, 2} << QList<int>{3, 3, 3, 3} << QList<int>{}
                                                      << QList<int>{1, 4, 8, 12};
    // Step 10 / 3 + 3: 56.33 -> 56, 62.67 -> 63.
    QTest::newRow("equal tops keep list order") << QList<int>{50, 50, 50} << QList<int>{60, 60, 60} << QList<int>{}
                                                << QList<int>{50, 56, 63};
    // The key is text: "00050 10" sorts before "00050 2".
    QTest::newRow("equal tops, position compared as text") << QList<int>{50, 50, 50} << QList<int>{60, 60, 60}
                                                           << QList<int>{2, 10, 5} << QList<int>{56, 50, 63};
    // "100000 0" sorts between "00000 2" and "99999 1".
    QTest::newRow("six-digit top sorts as text") << QList<int>{100000, 99999, 0} << QList<int>{100010, 100009, 10}
                                                 << QList<int>{} << QList<int>{33340, 66679, 0};
    // A tall first item stretches b: the last item's Top (673) passes its
    // own Bottom (210); only Top changes all the same.
    QTest::newRow("top may pass its bottom") << QList<int>{0, 100, 200} << QList<int>{1000, 110, 210} << QList<int>{}
                                             << QList<int>{0, 336, 673};
    // With two items the first and last already fix the range, so there is nothing between them to
    // space.
    QTest::newRow("two items: unchanged") << QList<int>{0, 100} << QList<int>{10, 110} << QList<int>{}
                                          << QList<int>{0, 100};
}

void TestDesignerModel::spacedTops()
{
    QFETCH(QList<int>, tops);
    QFETCH(QList<int>, bottoms);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, expected);
    const QList<TDisplayText> items = column(tops, bottoms);
    // An empty positions column calls the one-argument overload, which numbers items by list
    // position.
    QCOMPARE(positions.isEmpty() ? DesignerModel::spacedTops(items) : DesignerModel::spacedTops(items, positions),
             expected);
}

void TestDesignerModel::spaceVerticallyUsesWholeListPositions()
{
    // Twelve items, the selected ones at positions 2, 10 and 11 with equal
    // tops: as text "10" < "11" < "2".
    QList<TDisplayText> items;
    for (int i = 0; i < 12; ++i)
        items.append(item(100, 500 + i, 200, 540 + i));
    // Items 2, 10 and 11 share top 50 and bottom 60. All the others sit at tops 500 to 511.
    for (int i : {2, 10, 11}) {
        items[i].Top = 50;
        items[i].Bottom = 60;
    }
    DisplayTemplate t;
    t.items = items;
    DesignerModel m;
    m.reset(t);
    // The point lies in all three raised items. The last of them in the list, 11, is hit.
    play(m, QStringLiteral("c 150 55"));
    QCOMPARE(m.selectedIndexes(), QList<int>{11});
    // Selection is set directly on the items, so item 11 stays the current item.
    m.t().items[2].Selected = true;
    QVERIFY(!m.spaceVertically()); // two selected
    QVERIFY(!m.canUndo());
    m.t().items[10].Selected = true;
    QVERIFY(m.spaceVertically());
    // The text keys "00050 10", "00050 11" and "00050 2" order the items 10, 11, 2. From a = 50, b
    // = 60 and n = 3, the step is 10 / 3 + 3, which gives tops 50, 56 and 63.
    QCOMPARE(m.t().items.at(10).Top, 50);
    QCOMPARE(m.t().items.at(11).Top, 56);
    QCOMPARE(m.t().items.at(2).Top, 63);
    QCOMPARE(m.t().items.at(2).Bottom, 60); // only Top changes
    QCOMPARE(m.t().items.at(2).Left, 100);
    QCOMPARE(m.t().items.at(3).Top, 503); // not selected
    QVERIFY(m.canUndo());
}

void TestDesignerModel::swapReversedEdges_data()
{
    QTest::addColumn<QRect>("edges"); // left, top, right, bottom as x1, y1, x2, y2
    QTest::addColumn<QRect>("expected");
    const auto e = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    QTest::newRow("in order") << e(10, 20, 110, 60) << e(10, 20, 110, 60);
    QTest::newRow("left/right reversed") << e(110, 20, 10, 60) << e(10, 20, 110, 60);
    QTest::newRow("top/bottom reversed") << e(10, 60, 110, 20) << e(10, 20, 110, 60);
    QTest::newRow("both reversed") << e(110, 60, 10, 20) << e(10, 20, 110, 60);
    // Equal edges are not reversed and stay as they are.
    QTest::newRow("equal edges stay") << e(10, 20, 10, 20) << e(10, 20, 10, 20);
}

void TestDesignerModel::swapReversedEdges()
{
    QFETCH(QRect, edges);
    QFETCH(QRect, expected);
    // The QRect corners carry the four edges unchanged, so reversed values reach the item as
    // given.
    TDisplayText t = item(edges.left(), edges.top(), edges.right(), edges.bottom());
    DesignerModel::swapReversedEdges(t);
    QCOMPARE(QRect(QPoint(t.Left, t.Top), QPoint(t.Right, t.Bottom)), expected);
}

// moved holds pairs of points: the first point's x is an item index, the second point is that
// item's expected new top-left.
void TestDesignerModel::gestures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<QPoint>>("moved"); // items whose top-left changed: index -> new top-left
    QTest::addColumn<bool>("undoable");

    using P = QList<QPoint>;
    QTest::newRow("plain click selects alone")
        << QStringLiteral("c 150 110; C 350 110; c 150 310") << QList<int>{2} << 2 << P{} << false;
    QTest::newRow("ctrl-click adds") << QStringLiteral("c 150 110; C 350 110") << QList<int>{0, 1} << 1 << P{} << false;
    QTest::newRow("ctrl-click removes")
        << QStringLiteral("c 150 110; C 350 110; C 150 110") << QList<int>{1} << 0 << P{} << false;
    QTest::newRow("empty click clears")
        << QStringLiteral("c 150 110; C 350 110; c 600 600") << QList<int>{} << -1 << P{} << false;
    QTest::newRow("ctrl-click on empty space keeps the selection")
        << QStringLiteral("c 150 110; C 350 110; C 600 600") << QList<int>{0, 1} << -1 << P{} << false;
    // Pressed at (150, 110) and released at (180, 130), A moves by (30, 20) from (100, 100) to
    // (130, 120). B is selected but stays put. The intermediate move does not set the offset.
    QTest::newRow("dragging a selected group moves only the pressed item")
        << QStringLiteral("c 150 110; C 350 110; p 150 110; m 170 120; r 180 130") << QList<int>{0, 1} << 0
        << P{{0, 0}, {130, 120}} << true;
    // The release point decides the offset, so returning to the press point moves nothing and
    // records no undo step.
    QTest::newRow("drag back to the press point moves nothing")
        << QStringLiteral("c 150 110; p 150 110; m 170 120; r 150 110") << QList<int>{0} << 0 << P{} << false;
    // A press alone selects the item under it, so A ends up selected and current even though no
    // click was made.
    QTest::newRow("ctrl held during the move is no drag")
        << QStringLiteral("p 110 105; M 130 105; R 130 105") << QList<int>{0} << 0 << P{} << false;
    QTest::newRow("a move from empty space is no drag")
        << QStringLiteral("c 150 110; p 600 600; m 620 620; r 620 620") << QList<int>{} << -1 << P{} << false;
    // The new item goes at the release point, not the press point, and becomes index 6.
    QTest::newRow("add text drops an item at the release point")
        << QStringLiteral("a; p 500 600; r 510 620") << QList<int>{6} << 6 << P{{6, 0}, {510, 620}} << true;
    // The press makes the current item: pressed on A, A gives way to the new
    // item; pressed on empty space, the earlier selection stays.
    QTest::newRow("add text deselects the pressed item")
        << QStringLiteral("c 150 110; C 350 110; a; c 150 110") << QList<int>{1, 6} << 6 << P{{6, 0}, {150, 110}}
        << true;
    QTest::newRow("add text on empty space keeps the selection")
        << QStringLiteral("c 150 110; a; c 500 600") << QList<int>{0, 6} << 6 << P{{6, 0}, {500, 600}} << true;
    QTest::newRow("add text mode ends after one item")
        << QStringLiteral("a; c 500 600; c 150 110") << QList<int>{0} << 0 << P{{6, 0}, {500, 600}} << true;
    // A's top-left is (100, 100), so (97, 97) is inside a 3 px margin.
    QTest::newRow("a press 3 px outside the edge hits")
        << QStringLiteral("c 97 97") << QList<int>{0} << 0 << P{} << false;
    QTest::newRow("a press 3 px outside the right edge hits")
        << QStringLiteral("c 403 143") << QList<int>{1} << 1 << P{} << false;
    // At x = 95 the press misses A. A plain click on nothing clears the earlier selection.
    QTest::newRow("a press 5 px outside misses")
        << QStringLiteral("c 150 110; c 95 120") << QList<int>{} << -1 << P{} << false;
    // (160, 130) is inside both A (100..200, 100..140) and D (150..250, 120..160).
    QTest::newRow("the later of two overlapping items is hit")
        << QStringLiteral("c 160 130") << QList<int>{3} << 3 << P{} << false;
    // (650, 470) falls inside E's box once its edges are ordered.
    QTest::newRow("reversed edges still hit") << QStringLiteral("c 650 470") << QList<int>{4} << 4 << P{} << false;
    // The drag offset is (900, −1020), taking F from (−5000, 3000) to (−4100, 1980).
    QTest::newRow("an item far outside with an empty text moves like any other")
        << QStringLiteral("c -4900 3020; p -4900 3020; m -4000 2000; r -4000 2000") << QList<int>{5} << 5
        << P{{5, 0}, {-4100, 1980}} << true;
}

void TestDesignerModel::gestures()
{
    QFETCH(QString, script);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QList<QPoint>, moved);
    QFETCH(bool, undoable);

    DesignerModel m;
    m.reset(surface());
    QList<QPoint> expected = topLefts(m);
    // An index equal to the current count appends the expected corner of a newly added item. Any
    // other index overwrites an existing item's corner.
    for (int k = 0; k + 1 < moved.size(); k += 2) {
        const int index = moved.at(k).x();
        if (index == expected.size())
            expected.append(moved.at(k + 1));
        else
            expected[index] = moved.at(k + 1);
    }
    play(m, script);
    QCOMPARE(m.selectedIndexes(), selected);
    QCOMPARE(m.current(), current);
    QCOMPARE(topLefts(m), expected);
    // Every script must end with add-text mode off, no drag in progress, and undo available only
    // when something changed.
    QVERIFY(!m.addTextMode());
    QVERIFY(!m.dragging());
    QCOMPARE(m.canUndo(), undoable);
}

void TestDesignerModel::dragOutlineFollowsTheMouse()
{
    DesignerModel m;
    m.reset(surface());
    QRect outline;
    // A drag needs a pressed item first.
    QVERIFY(!m.dragTo(QPoint(10, 10), false, &outline)); // nothing pressed
    m.press(QPoint(650, 470));                              // E, edges reversed
    // With Ctrl held the move does not start a drag.
    QVERIFY(!m.dragTo(QPoint(660, 480), true, &outline));
    QVERIFY(!m.dragging());
    QVERIFY(m.dragTo(QPoint(660, 490), false, &outline));
    QVERIFY(m.dragging());
    // The offset (10, 20) shifts E's ordered box (600, 450)–(700, 500) to (610, 470)–(710, 520).
    QCOMPARE(outline, QRect(QPoint(610, 470), QPoint(710, 520)));
    QCOMPARE(m.t().items.at(4).Left, 700); // nothing moves before the release
}

void TestDesignerModel::nudgesMoveOnlyTheSelection()
{
    DesignerModel m;
    m.reset(surface());
    m.nudgeSelected(1, 0);
    // With nothing selected, a nudge changes nothing and leaves no undo step.
    QVERIFY(!m.canUndo()); // nothing selected

    play(m, QStringLiteral("c 150 110; C 350 110"));
    m.nudgeSelected(-1, 0);
    m.nudgeSelected(0, 1);
    m.nudgeSelected(0, 1);
    const QList<TDisplayText> &items = m.t().items;
    // One step left and two down move A from (100, 100)–(200, 140) to (99, 102)–(199, 142).
    QCOMPARE(QRect(QPoint(items.at(0).Left, items.at(0).Top), QPoint(items.at(0).Right, items.at(0).Bottom)),
             QRect(QPoint(99, 102), QPoint(199, 142)));
    QCOMPARE(QRect(QPoint(items.at(1).Left, items.at(1).Top), QPoint(items.at(1).Right, items.at(1).Bottom)),
             QRect(QPoint(299, 102), QPoint(399, 142)));
    QCOMPARE(items.at(2).Left, 100);
    QCOMPARE(items.at(2).Top, 300);
    QCOMPARE(items.at(3).Left, 150);

    // Edges at the end of the integer range stay there.
    DisplayTemplate t;
    // The right edge sits at the largest int, so a nudge right must not overflow it.
    t.items = {item(0, 0, std::numeric_limits<int>::max(), 10)};
    m.reset(t);
    play(m, QStringLiteral("C 5 5"));
    m.nudgeSelected(1, 0);
    QCOMPARE(m.t().items.at(0).Right, std::numeric_limits<int>::max());
    // The left edge still moves, from 0 to 1, while the right edge stays at the maximum.
    QCOMPARE(m.t().items.at(0).Left, 1);
}

void TestDesignerModel::copyClearDelete()
{
    DesignerModel m;
    m.reset(surface());
    // Copy and delete need a current item, and a fresh reset has none.
    QVERIFY(!m.copyCurrent());
    QVERIFY(!m.deleteCurrent());

    play(m, QStringLiteral("c 350 110"));
    // The copy goes to the end of the list. The original stays current and selected.
    QVERIFY(m.copyCurrent());
    QCOMPARE(m.t().items.size(), 7);
    TDisplayText expected = m.t().items.at(1);
    expected.Left += 20;
    expected.Top += 20;
    expected.Right += 20;
    expected.Bottom += 20;
    expected.Selected = false;
    // The copy is offset by 20 on every edge and is not selected.
    QCOMPARE(m.t().items.last(), expected);
    QCOMPARE(m.current(), 1);
    QVERIFY(m.t().items.at(1).Selected);

    // Del removes the current item only, not the rest of the selection.
    play(m, QStringLiteral("C 150 310"));
    // The Ctrl-click makes C current while B stays selected.
    QCOMPARE(m.current(), 2);
    QVERIFY(m.deleteCurrent());
    QCOMPARE(m.current(), -1);
    QCOMPARE(m.t().items.size(), 6);
    QCOMPARE(m.selectedIndexes(), QList<int>{1});
    QVERIFY(!m.deleteCurrent());

    // clearAll reports whether anything was removed, so a second call on an empty list returns
    // false.
    QVERIFY(m.clearAll());
    QVERIFY(m.t().items.isEmpty());
    QVERIFY(!m.clearAll());
    // The whole clear is a single undo step.
    QVERIFY(m.undo());
    QCOMPARE(m.t().items.size(), 6);
}

void TestDesignerModel::alignKeepsSize()
{
    DesignerModel m;
    m.reset(surface());
    // Aligning needs a current item to align to.
    QVERIFY(!m.alignLeft());
    // B is current; A and C join the selection, then B is Ctrl-clicked off
    // again and stays current all the same.
    play(m, QStringLiteral("c 350 110; C 150 110; C 150 310; C 350 110"));
    QCOMPARE(m.current(), 1);
    QCOMPARE(m.selectedIndexes(), (QList<int>{0, 2}));
    // Edited directly, outside any command, so these values are not an undo step.
    m.t().items[2].Top = 320;
    m.t().items[2].Bottom = 380;
    // A and C take B's left and top (300, 100) and keep their sizes. C, now 60 tall, spans 100 to
    // 160.
    QVERIFY(m.alignLeft());
    QVERIFY(m.alignTop());
    const TDisplayText &a = m.t().items.at(0);
    const TDisplayText &c = m.t().items.at(2);
    QCOMPARE(QRect(QPoint(a.Left, a.Top), QPoint(a.Right, a.Bottom)), QRect(QPoint(300, 100), QPoint(400, 140)));
    QCOMPARE(QRect(QPoint(c.Left, c.Top), QPoint(c.Right, c.Bottom)), QRect(QPoint(300, 100), QPoint(400, 160)));
    QCOMPARE(m.t().items.at(3).Left, 150);
    QVERIFY(!m.alignLeft()); // already aligned: nothing to undo
    // Only the last change is undone: C's top returns to 320 while the left alignment to 300
    // remains.
    m.undo();
    QCOMPARE(m.t().items.at(2).Top, 320);
    QCOMPARE(m.t().items.at(2).Left, 300);
}

void TestDesignerModel::colourOfTheSelection()
{
    DesignerModel m;
    m.reset(surface());
    QVERIFY(!m.setSelectedColor(Qt::blue));
    play(m, QStringLiteral("c 150 110; C 350 110"));
    QVERIFY(m.setSelectedColor(QColor(0, 0, 255)));
    // The stored value keeps red in the low byte and blue in the high byte, so (0, 0, 255) becomes
    // 0xFF0000 and the default 255 is red.
    QCOMPARE(m.t().items.at(0).FontColor, 0xFF0000);
    QCOMPARE(m.t().items.at(1).FontColor, 0xFF0000);
    QCOMPARE(m.t().items.at(2).FontColor, 255);
    QVERIFY(m.canUndo());
    // After the undo both items are red again. Setting red therefore changes nothing, and the
    // history is left empty.
    m.undo();
    QVERIFY(m.setSelectedColor(QColor(255, 0, 0))); // the same colour: a current item, no change
    QVERIFY(!m.canUndo());
}

void TestDesignerModel::pictureAreaAndRow()
{
    DesignerModel m;
    DisplayTemplate t = surface();
    t.row.PICWidth = 2;
    t.row.PICHeight = 1;
    m.reset(t);
    // The four values shift left and top and grow or shrink width and height. Width stops at 1,
    // and a height already at 1 stays there.
    m.adjustPictureArea(0, 0, -1, -1);
    QCOMPARE(m.t().row.PICWidth, 1);
    QCOMPARE(m.t().row.PICHeight, 1);
    m.adjustPictureArea(0, 0, -1, -1); // already at the minimum
    QCOMPARE(m.t().row.PICWidth, 1);
    // Only the height grows. The left and top may go negative.
    m.adjustPictureArea(1, -1, 0, 1);
    QCOMPARE(m.t().row.PICLeft, 1);
    QCOMPARE(m.t().row.PICTop, -1);
    QCOMPARE(m.t().row.PICHeight, 2);
    // Resets the area to a fixed rectangle and counts as one change.
    m.resetPictureArea();
    QCOMPARE(QRect(m.t().row.PICLeft, m.t().row.PICTop, m.t().row.PICWidth, m.t().row.PICHeight),
             QRect(88, 208, 313, 441));
    m.setPictureVisible(true);
    QCOMPARE(m.t().row.IncludePIC, 1);
    m.setName(QStringLiteral("成交"));
    m.setKind(7);
    QCOMPARE(m.t().row.ModelName, QStringLiteral("成交"));
    QCOMPARE(m.t().row.ModelType, 7);

    play(m, QStringLiteral("c 150 110"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    m.setBackground(picture, QByteArray("jpeg"));
    // Setting a background clears the current item.
    QCOMPARE(m.current(), -1);
    QVERIFY(m.t().hasBackground());

    int steps = 0;
    while (m.undo())
        ++steps;
    // Seven changes: the first area shrink, the area shift, the reset, visibility, name, kind and
    // background. The second shrink changed nothing, and the click only changed the selection.
    QCOMPARE(steps, 7);
    QCOMPARE(m.t().row.PICWidth, 2);
    QCOMPARE(m.t().row.ModelName, QStringLiteral("竞价"));
    QVERIFY(!m.t().hasBackground());
    QVERIFY(!m.isModified());
}

void TestDesignerModel::replaceCurrentSwapsEdges()
{
    DesignerModel m;
    m.reset(surface());
    // Replacing needs a current item.
    QVERIFY(!m.replaceCurrent(item(0, 0, 10, 10)));
    play(m, QStringLiteral("c 150 310"));
    TDisplayText edited = item(400, 90, 200, 50, QStringLiteral("[<成交价>]"));
    edited.UseShadow = true;
    // The edited item's reversed edges are stored in order.
    QVERIFY(m.replaceCurrent(edited));
    const TDisplayText &c = m.t().items.at(2);
    QCOMPARE(QRect(QPoint(c.Left, c.Top), QPoint(c.Right, c.Bottom)), QRect(QPoint(200, 50), QPoint(400, 90)));
    QCOMPARE(c.Text, QStringLiteral("[<成交价>]"));
    QVERIFY(c.UseShadow);
    QVERIFY(c.Selected); // the dialog does not touch the selection
    m.undo();
    QCOMPARE(m.t().items.at(2).Left, 100);
}

void TestDesignerModel::staleCurrentNeverCrashes()
{
    DesignerModel m;
    m.reset(surface());
    play(m, QStringLiteral("c 350 110; p 350 110"));
    m.t().items.clear(); // the window may replace the list under us
    // With the list cleared, the stored current index points past the end, and every command below
    // must refuse it.
    QVERIFY(!m.hasCurrent());
    QRect outline;
    QVERIFY(!m.dragTo(QPoint(400, 200), false, &outline));
    m.release(QPoint(400, 200), false);
    QVERIFY(!m.deleteCurrent());
    QVERIFY(!m.copyCurrent());
    QVERIFY(!m.alignLeft());
    QVERIFY(!m.alignTop());
    QVERIFY(!m.setSelectedColor(Qt::red));
    QVERIFY(!m.replaceCurrent(item(0, 0, 1, 1)));
    QVERIFY(!m.spaceVertically());
    // Adding text still works on the empty list, and the new item becomes index 0.
    m.setAddTextMode(true);
    m.release(QPoint(10, 10), false);
    QCOMPARE(m.t().items.size(), 1);
    QCOMPARE(m.current(), 0);
}

void TestDesignerModel::undoRedoChain()
{
    DesignerModel m;
    m.reset(surface());
    const QList<QPoint> start = topLefts(m);
    QVERIFY(!m.undo());
    QVERIFY(!m.redo());

    play(m, QStringLiteral("a; c 500 600"));                   // 1: new item 6
    play(m, QStringLiteral("p 510 610; m 520 620; r 530 640")); // 2: moved by 20, 30
    m.nudgeSelected(1, 0);                                     // 3
    play(m, QStringLiteral("c 150 110; C 350 110"));           // selection only
    const QList<QPoint> end = topLefts(m);
    // Added at (500, 600), dragged by (20, 30) to (520, 630), then nudged one step right to (521,
    // 630).
    QCOMPARE(end.last(), QPoint(521, 630));

    QVERIFY(m.undo());
    QCOMPARE(topLefts(m).last(), QPoint(520, 630));
    QVERIFY(m.undo());
    QCOMPARE(topLefts(m).last(), QPoint(500, 600));
    QVERIFY(m.undo());
    QCOMPARE(topLefts(m), start);
    QVERIFY(!m.canUndo());
    // Undo restores the current item along with the items, so none is current at the start.
    QCOMPARE(m.current(), -1);

    QVERIFY(m.redo());
    QVERIFY(m.redo());
    QVERIFY(m.redo());
    QVERIFY(!m.canRedo());
    QCOMPARE(topLefts(m), end);
    QCOMPARE(m.current(), 1); // B, clicked last

    // A new change after an undo drops what could be redone.
    QVERIFY(m.undo());
    QVERIFY(m.canRedo());
    // The copy's left of 540 = 520 + 20 shows that the current item after this undo is the added
    // one, not B.
    QVERIFY(m.copyCurrent());
    QVERIFY(!m.canRedo());
    QCOMPARE(m.t().items.size(), 8);
    QCOMPARE(m.t().items.last().Left, 540);
    QVERIFY(!m.redo());
}

void TestDesignerModel::modifiedThroughSaveUndoRedo()
{
    DesignerModel m;
    m.reset(surface());
    QVERIFY(!m.isModified());
    play(m, QStringLiteral("c 150 110")); // selection is no change
    QVERIFY(!m.isModified());

    m.nudgeSelected(1, 0);
    QVERIFY(m.isModified());
    // Marks the present state as saved. The flag is then measured against this state.
    m.markSaved();
    QVERIFY(!m.isModified());
    m.nudgeSelected(1, 0);
    QVERIFY(m.isModified());
    m.undo();
    QVERIFY(!m.isModified()); // back at the saved state
    m.undo();
    QVERIFY(m.isModified());
    m.redo();
    QVERIFY(!m.isModified());

    // Undo past the save, then change: the saved state is gone for good.
    m.undo();
    // A new change after undoing past the save drops the redo path, so no later state matches the
    // save.
    m.nudgeSelected(0, 1);
    QVERIFY(m.isModified());
    m.undo();
    // Undoing back to the former contents still counts as modified, because the saved state can no
    // longer be reached.
    QVERIFY(m.isModified());
    m.redo();
    QVERIFY(m.isModified());
    m.markSaved();
    QVERIFY(!m.isModified());

    m.reset(surface());
    QVERIFY(!m.isModified());
    QVERIFY(!m.canUndo());
}

void TestDesignerModel::historyIsCapped()
{
    DesignerModel m;
    m.reset(surface());
    play(m, QStringLiteral("c 150 110"));
    // Ten steps right, which the save below covers.
    for (int i = 0; i < 10; ++i)
        m.nudgeSelected(1, 0);
    m.markSaved();
    for (int i = 0; i < 200; ++i)
        m.nudgeSelected(0, 1);
    int steps = 0;
    while (m.undo())
        ++steps;
    // Only 200 steps stay. The ten older ones were dropped, so undo ends at the saved state with
    // left 110.
    QCOMPARE(steps, 200);
    // The oldest steps were dropped, and the save is still found where it was.
    QCOMPARE(m.t().items.at(0).Left, 110);
    QCOMPARE(m.t().items.at(0).Top, 100);
    QVERIFY(!m.isModified());

    // A save that fell off the end of the history cannot be reached again.
    m.reset(surface());
    play(m, QStringLiteral("c 150 110"));
    // 201 changes, one more than the history keeps, so the state after reset cannot be restored.
    for (int i = 0; i < 201; ++i)
        m.nudgeSelected(1, 0);
    while (m.undo()) {
    }
    // The first nudge cannot be undone, which leaves left at 101.
    QCOMPARE(m.t().items.at(0).Left, 101);
    QVERIFY(m.isModified());
}

QTEST_GUILESS_MAIN(TestDesignerModel)
#include "tst_designermodel.moc"
