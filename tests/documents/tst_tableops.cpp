// Table editing at a cursor: each step on a 3 x 3 table whose cells read
// a b c / d e f / g h i, with the cursor in one cell or a selection of
// cells, and sometimes cells merged first. The result is compared as the
// table's shape: per row the cells that start there, their text (blocks
// joined by "/", "_" when empty) and their span when it is more than one.
#include "documents/TableOps.h"

#include <QtTest>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Only direct children of the root frame are searched, so a table nested inside a cell is never
// returned here; with no table it returns nullptr, which shapeOf turns into an empty string.
QTextTable *firstTable(QTextDocument &doc)
{
    for (QTextFrame *f : doc.rootFrame()->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    }
    return nullptr;
}

QString cellText(const QTextTableCell &cell)
{
    // The selection runs from the cell's first to its last cursor position. selectedText marks
    // block breaks with QChar::ParagraphSeparator, so a merged cell holding blocks "a" and "d"
    // reads "a/d" once they are replaced.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('/'));
    return text.isEmpty() ? QStringLiteral("_") : text;
}

// "a b c | d e f | g h i"; a merged cell reads "a/d[2,1]"; no table: "".
QString shapeOf(QTextDocument &doc)
{
    QTextTable *t = firstTable(doc);
    if (!t)
        return {};
    QStringList rows;
    for (int r = 0; r < t->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // cellAt on a covered position returns the spanning cell, whose row and column are its
            // top-left. Skipping those lists each merged cell once, in its starting row: with a
            // and d merged, cellAt(1, 0) reports row 0, so row 1 reads "e f".
            if (cell.row() != r || cell.column() != c)
                continue;
            QString token = cellText(cell);
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                token += QStringLiteral("[%1,%2]").arg(cell.rowSpan()).arg(cell.columnSpan());
            cells << token;
        }
        // A row whose every position is covered from above gives an empty list, so the result
        // shows two spaces between bars, as in "|  |".
        rows << cells.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" | "));
}

// A paragraph, the 3 x 3 table, a paragraph.
QTextTable *makeTable(QTextDocument &doc)
{
    // The paragraphs before and after the table let steps() check that no step spills text outside
    // the table.
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("前"));
    QTextTable *t = TableOps::insertTable(c, 3, 3);
    const char *letters = "abcdefghi";
    // i / 3 is the row and i % 3 the column: i = 5 gives row 1, column 2, letter 'f'.
    for (int i = 0; i < 9; ++i)
        t->cellAt(i / 3, i % 3).firstCursorPosition().insertText(QString(QLatin1Char(letters[i])));
    // A fresh cursor moved to End lands after the table, so "后" follows it.
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("后"));
    return t;
}

// The cursor in a cell, or selecting from one cell to another.
QTextCursor cursorAt(QTextTable *t, QPoint from, QPoint to)
{
    // QPoint x is the column and y the row, so cellAt takes y first. The anchor stays in the from
    // cell and the position moves into the to cell, giving a selection across cells.
    QTextCursor c = t->cellAt(from.y(), from.x()).firstCursorPosition();
    if (to != from)
        c.setPosition(t->cellAt(to.y(), to.x()).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    return c;
}

// Both loop tests walk from int(RowAbove) to int(Properties), so a new value outside that range is
// skipped by them.
enum class Step {
    RowAbove,
    RowBelow,
    ColumnLeft,
    ColumnRight,
    DeleteRows,
    DeleteColumns,
    Merge,
    SplitColumns2,
    SplitColumns3,
    SplitColumns5,
    SplitRows2,
    SplitRows3,
    UnmergeRows,
    UnmergeColumns,
    UnmergeBoth,
    Properties
};

// Each Step maps to one TableOps call, and the call's bool is returned unchanged for steps() to
// compare with the expected done column. splitCells takes the row count and then the column count,
// so SplitColumns2 passes (1, 2) and SplitRows2 passes (2, 1).
bool run(Step step, QTextCursor &c)
{
    switch (step) {
    case Step::RowAbove: return TableOps::insertRow(c, false);
    case Step::RowBelow: return TableOps::insertRow(c, true);
    case Step::ColumnLeft: return TableOps::insertColumn(c, false);
    case Step::ColumnRight: return TableOps::insertColumn(c, true);
    case Step::DeleteRows: return TableOps::deleteRows(c);
    case Step::DeleteColumns: return TableOps::deleteColumns(c);
    case Step::Merge: return TableOps::mergeCells(c);
    case Step::SplitColumns2: return TableOps::splitCells(c, 1, 2);
    case Step::SplitColumns3: return TableOps::splitCells(c, 1, 3);
    case Step::SplitColumns5: return TableOps::splitCells(c, 1, 5);
    case Step::SplitRows2: return TableOps::splitCells(c, 2, 1);
    case Step::SplitRows3: return TableOps::splitCells(c, 3, 1);
    case Step::UnmergeRows: return TableOps::unmergeCells(c, TableOps::Unmerge::Rows);
    case Step::UnmergeColumns: return TableOps::unmergeCells(c, TableOps::Unmerge::Columns);
    case Step::UnmergeBoth: return TableOps::unmergeCells(c, TableOps::Unmerge::Both);
    case Step::Properties: return TableOps::applyTableProperties(c);
    }
    // This is reached only for an integer cast to Step outside the listed values.
    return false;
}

} // namespace

// This registration lets Step be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Step)

class TestTableOps : public QObject
{
    Q_OBJECT
private slots:
    void insertTableLooksAsTheTemplatesWant();
    void insertTableReplacesTheSelection();
    void steps_data();
    void steps();
    void stepsOutsideATableChangeNothing();
    void propertiesRestyleTheTable();
    void columnsShareTheWidthAfterInsertAndDelete();
    void eachStepIsOneUndo();
    void tableInsideACell();
};

// A table inserted without a size is expected to be 10 rows by 6 columns, with a thin black inset
// border, no padding or spacing, a white background and full width.
void TestTableOps::insertTableLooksAsTheTemplatesWant()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("标题"));
    QTextTable *t = TableOps::insertTable(c);
    QVERIFY(t);
    QCOMPARE(t->rows(), 10);
    QCOMPARE(t->columns(), 6);
    const QTextTableFormat f = t->format();
    QCOMPARE(f.border(), 1.0);
    QCOMPARE(f.borderBrush().color(), QColor(Qt::black));
    QCOMPARE(f.borderStyle(), QTextFrameFormat::BorderStyle_Inset);
    QCOMPARE(f.cellPadding(), 0.0);
    QCOMPARE(f.cellSpacing(), 0.0);
    QCOMPARE(f.background().color(), QColor(Qt::white));
    QCOMPARE(f.width(), QTextLength(QTextLength::PercentageLength, 100));
    // There is one width constraint per column.
    QCOMPARE(f.columnWidthConstraints().size(), 6);
    // The cursor waits in the first cell.
    QCOMPARE(c.currentTable(), t);
    QCOMPARE(t->cellAt(c).row(), 0);
    QCOMPARE(t->cellAt(c).column(), 0);
    // Stored and read back, the look stays.
    QTextDocument back;
    // The HTML round trip checks only the border and cell spacing fields; the background and width
    // are not rechecked.
    back.setHtml(doc.toHtml());
    QTextTable *bt = firstTable(back);
    QVERIFY(bt);
    QCOMPARE(bt->format().border(), 1.0);
    QCOMPARE(bt->format().borderStyle(), QTextFrameFormat::BorderStyle_Inset);
    QCOMPARE(bt->format().borderBrush().color(), QColor(Qt::black));
    QCOMPARE(bt->format().cellPadding(), 0.0);
    QCOMPARE(bt->format().cellSpacing(), 0.0);
}

// The selected middle character is replaced by the table, while the characters on either side
// survive.
void TestTableOps::insertTableReplacesTheSelection()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("甲乙丙"));
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    QVERIFY(TableOps::insertTable(c, 2, 2));
    QVERIFY(!doc.toPlainText().contains(QStringLiteral("乙")));
    QVERIFY(doc.toPlainText().startsWith(QStringLiteral("甲")));
    QVERIFY(doc.toPlainText().endsWith(QStringLiteral("丙")));
    QTextCursor none(&doc);
    // A request for zero rows must return null, even with a valid cursor.
    QVERIFY(!TableOps::insertTable(none, 0, 3));
}

void TestTableOps::steps_data()
{
    // A default-constructed QRect is empty, which steps() reads as no merge. Width counts columns
    // and height counts rows.
    QTest::addColumn<QRect>("premerge"); // cells merged first (x column, y row), or empty
    QTest::addColumn<QPoint>("from");    // the cursor's cell (x column, y row)
    QTest::addColumn<QPoint>("to");      // the selection's other end; == from for none
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("shape");

    const QRect none;
    // Each letter names the QPoint (column, row) of the cell that makeTable fills with that
    // letter.
    const QPoint a(0, 0), b(1, 0), c(2, 0), d(0, 1), e(1, 1), f(2, 1), g(0, 2), h(1, 2), i(2, 2);
    // ad is column 0 over rows 0–1; adg is column 0 over all rows; abc is all of row 0; abde is
    // the top-left 2 x 2; bcef is the top-right 2 x 2.
    const QRect ad(0, 0, 1, 2), adg(0, 0, 1, 3), abc(0, 0, 3, 1), abde(0, 0, 2, 2), bcef(1, 0, 2, 2);

    QTest::newRow("row-above") << none << e << e << Step::RowAbove << true
                               << QStringLiteral("a b c | _ _ _ | d e f | g h i");
    QTest::newRow("row-below") << none << e << e << Step::RowBelow << true
                               << QStringLiteral("a b c | d e f | _ _ _ | g h i");
    QTest::newRow("row-below-last-row") << none << h << h << Step::RowBelow << true
                                        << QStringLiteral("a b c | d e f | g h i | _ _ _");
    QTest::newRow("row-above-first-row") << none << b << b << Step::RowAbove << true
                                         << QStringLiteral("_ _ _ | a b c | d e f | g h i");
    // Below a/d, which spans rows 0–1, the new row must go after row 1, not after row 0.
    QTest::newRow("row-below-a-merged-cell-goes-under-all-of-it")
        << ad << a << a << Step::RowBelow << true << QStringLiteral("a/d[2,1] b c | e f | _ _ _ | g h i");
    // Inserting a row at row 1 cuts through a/d, so the span grows to 3 and the new row gets only
    // two cells of its own.
    QTest::newRow("row-above-through-a-merged-cell-lengthens-it")
        << ad << e << e << Step::RowAbove << true << QStringLiteral("a/d[3,1] b c | _ _ | e f | g h i");
    // The selection d..e lies in row 1 only, so the result matches the single-cursor case.
    QTest::newRow("row-below-selection") << none << d << e << Step::RowBelow << true
                                         << QStringLiteral("a b c | d e f | _ _ _ | g h i");
    QTest::newRow("column-left") << none << e << e << Step::ColumnLeft << true
                                 << QStringLiteral("a _ b c | d _ e f | g _ h i");
    QTest::newRow("column-right") << none << e << e << Step::ColumnRight << true
                                  << QStringLiteral("a b _ c | d e _ f | g h _ i");
    QTest::newRow("column-right-last-column") << none << f << f << Step::ColumnRight << true
                                              << QStringLiteral("a b c _ | d e f _ | g h i _");
    QTest::newRow("column-right-of-a-merged-cell-goes-beside-all-of-it")
        << abc << a << a << Step::ColumnRight << true << QStringLiteral("a b c[1,3] _ | d e f _ | g h i _");

    QTest::newRow("delete-one-row") << none << e << e << Step::DeleteRows << true
                                    << QStringLiteral("a b c | g h i");
    QTest::newRow("delete-selected-rows") << none << d << h << Step::DeleteRows << true << QStringLiteral("a b c");
    // Both selections reach every row, even b..h, which stays inside one column, so the whole
    // table is removed and shapeOf returns an empty string.
    QTest::newRow("delete-all-rows-removes-the-table") << none << a << i << Step::DeleteRows << true << QString();
    QTest::newRow("delete-all-rows-of-one-column-removes-the-table")
        << none << b << h << Step::DeleteRows << true << QString();
    // Removing row 1 shortens a/d to a single row but keeps both of its blocks.
    QTest::newRow("delete-row-through-a-merged-cell-shortens-it")
        << ad << e << e << Step::DeleteRows << true << QStringLiteral("a/d b c | g h i");
    QTest::newRow("delete-one-column") << none << e << e << Step::DeleteColumns << true
                                       << QStringLiteral("a c | d f | g i");
    QTest::newRow("delete-selected-columns") << none << b << f << Step::DeleteColumns << true
                                             << QStringLiteral("a | d | g");
    QTest::newRow("delete-all-columns-removes-the-table")
        << none << d << f << Step::DeleteColumns << true << QString();

    QTest::newRow("merge-two-by-two") << none << a << e << Step::Merge << true
                                      << QStringLiteral("a b/d e[2,2] c | f | g h i");
    QTest::newRow("merge-a-row") << none << g << i << Step::Merge << true
                                 << QStringLiteral("a b c | d e f | g h i[1,3]");
    // The selection grows to the rectangle around the merged cell it meets.
    QTest::newRow("merge-across-a-merged-cell-takes-the-rectangle-around-it")
        << bcef << d << e << Step::Merge << true << QStringLiteral("a b c/e f/d[2,3] |  | g h i");
    // A single cell cannot be merged, so the step reports false and the table keeps its shape.
    QTest::newRow("merge-one-cell-does-nothing") << none << e << e << Step::Merge << false
                                                 << QStringLiteral("a b c | d e f | g h i");

    // Text stays in the first piece and the new pieces are empty.
    QTest::newRow("split-columns-in-three") << abc << a << a << Step::SplitColumns3 << true
                                            << QStringLiteral("a b c _ _ | d e f | g h i");
    // Three columns split in two cannot divide evenly, so the first piece keeps a span of 2 and
    // the text, and the second takes one column.
    QTest::newRow("split-columns-in-two-uneven") << abc << a << a << Step::SplitColumns2 << true
                                                 << QStringLiteral("a b c[1,2] _ | d e f | g h i");
    // Asking for five parts of a three-column span gives three, one per column.
    QTest::newRow("split-columns-no-more-than-the-span")
        << abc << a << a << Step::SplitColumns5 << true << QStringLiteral("a b c _ _ | d e f | g h i");
    QTest::newRow("split-columns-of-a-single-cell-does-nothing")
        << none << e << e << Step::SplitColumns2 << false << QStringLiteral("a b c | d e f | g h i");
    // Each column piece keeps the full row span of 2.
    QTest::newRow("split-columns-keeps-the-rows") << abde << a << a << Step::SplitColumns2 << true
                                                  << QStringLiteral("a b/d e[2,1] _[2,1] c | f | g h i");
    QTest::newRow("split-rows-in-three") << adg << a << a << Step::SplitRows3 << true
                                         << QStringLiteral("a/d/g b c | _ e f | _ h i");
    QTest::newRow("split-rows-in-two-uneven") << adg << a << a << Step::SplitRows2 << true
                                              << QStringLiteral("a/d/g[2,1] b c | e f | _ h i");
    // The top piece keeps the text and the span of two columns; the empty piece below spans both
    // columns too.
    QTest::newRow("split-rows-keeps-the-columns") << bcef << b << b << Step::SplitRows2 << true
                                                  << QStringLiteral("a b c/e f[1,2] | d _[1,2] | g h i");
    // Only a is merged within the selection a..g, so d and g are left as they are.
    QTest::newRow("split-every-selected-cell")
        << abc << a << g << Step::SplitColumns3 << true << QStringLiteral("a b c _ _ | d e f | g h i");

    // Unmerging rows of abde yields one cell per row, each still two columns wide.
    QTest::newRow("unmerge-rows") << abde << a << a << Step::UnmergeRows << true
                                  << QStringLiteral("a b/d e[1,2] c | _[1,2] f | g h i");
    QTest::newRow("unmerge-columns") << abde << a << a << Step::UnmergeColumns << true
                                     << QStringLiteral("a b/d e[2,1] _[2,1] c | f | g h i");
    QTest::newRow("unmerge-both") << abde << a << a << Step::UnmergeBoth << true
                                  << QStringLiteral("a b/d e _ c | _ _ f | g h i");
    // abc spans one row, so there is nothing to unmerge by rows and the step reports false.
    QTest::newRow("unmerge-rows-of-a-wide-cell-does-nothing")
        << abc << a << a << Step::UnmergeRows << false << QStringLiteral("a b c[1,3] | d e f | g h i");
    QTest::newRow("unmerge-a-plain-cell-does-nothing")
        << none << e << e << Step::UnmergeBoth << false << QStringLiteral("a b c | d e f | g h i");
    // Only the merged a/d is unmerged; the plain b in the selection stays, and the step still
    // reports true.
    QTest::newRow("unmerge-a-selection") << ad << a << b << Step::UnmergeBoth << true
                                         << QStringLiteral("a/d b c | _ e f | g h i");

    // A property change must leave the cell layout and text alone.
    QTest::newRow("properties") << none << e << e << Step::Properties << true
                                << QStringLiteral("a b c | d e f | g h i");
}

void TestTableOps::steps()
{
    QFETCH(QRect, premerge);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Step, step);
    QFETCH(bool, done);
    QFETCH(QString, shape);

    QTextDocument doc;
    QTextTable *t = makeTable(doc);
    // QTextTable::mergeCells takes the row, column, row count and column count, so the rect's y,
    // x, height and width are passed in that order.
    if (!premerge.isEmpty()) {
        t->mergeCells(premerge.y(), premerge.x(), premerge.height(), premerge.width());
        // This confirms the pre-merge took hold before the step runs.
        QCOMPARE(t->cellAt(premerge.y(), premerge.x()).rowSpan(), premerge.height());
    }
    QTextCursor c = cursorAt(t, from, to);
    QCOMPARE(run(step, c), done);
    QCOMPARE(shapeOf(doc), shape);
    // The text around the table is never touched.
    QVERIFY(doc.toPlainText().startsWith(QStringLiteral("前")));
    QVERIFY(doc.toPlainText().endsWith(QStringLiteral("后")));
}

void TestTableOps::stepsOutsideATableChangeNothing()
{
    QTextDocument doc;
    makeTable(doc);
    const QString before = doc.toHtml();
    // Every step must refuse both a cursor in "前", outside any table, and a default cursor with no
    // document. The HTML comparison at the end also catches format changes.
    for (int s = int(Step::RowAbove); s <= int(Step::Properties); ++s) {
        QTextCursor c(&doc); // in "前", before the table
        QVERIFY2(!run(Step(s), c), qPrintable(QString::number(s)));
        QTextCursor null;
        QVERIFY(!run(Step(s), null));
    }
    QCOMPARE(doc.toHtml(), before);
}

void TestTableOps::propertiesRestyleTheTable()
{
    QTextDocument doc;
    QTextTable *t = makeTable(doc);
    QTextCursor c = cursorAt(t, {1, 1}, {1, 1});
    QVERIFY(TableOps::applyTableProperties(c));
    const QTextTableFormat f = t->format();
    // These four values are what applyTableProperties is expected to set.
    QCOMPARE(f.border(), 2.0);
    QCOMPARE(f.borderBrush().color(), QColor(Qt::red));
    QCOMPARE(f.borderStyle(), QTextFrameFormat::BorderStyle_Outset);
    QCOMPARE(f.cellPadding(), 3.0);
    // The rest of the look stays.
    QCOMPARE(f.cellSpacing(), 0.0);
    QCOMPARE(f.background().color(), QColor(Qt::white));
    QCOMPARE(f.width(), QTextLength(QTextLength::PercentageLength, 100));
}

// Inserting a column into three gives four equal widths of 25% each. Deleting the two columns in
// the selection a..b then leaves two columns at 50% each.
void TestTableOps::columnsShareTheWidthAfterInsertAndDelete()
{
    QTextDocument doc;
    QTextTable *t = makeTable(doc);
    QTextCursor c = cursorAt(t, {1, 1}, {1, 1});
    QVERIFY(TableOps::insertColumn(c, true));
    QList<QTextLength> w = t->format().columnWidthConstraints();
    QCOMPARE(w.size(), 4);
    for (const QTextLength &l : w)
        QCOMPARE(l, QTextLength(QTextLength::PercentageLength, 25));
    c = cursorAt(t, {0, 0}, {1, 0});
    QVERIFY(TableOps::deleteColumns(c));
    w = t->format().columnWidthConstraints();
    QCOMPARE(w.size(), 2);
    for (const QTextLength &l : w)
        QCOMPARE(l, QTextLength(QTextLength::PercentageLength, 50));
}

void TestTableOps::eachStepIsOneUndo()
{
    // Each step runs on a fresh table with a, b, d and e merged, and the selection goes from a to
    // f, so steps that refuse also pass through here.
    for (int s = int(Step::RowAbove); s <= int(Step::Properties); ++s) {
        QTextDocument doc;
        QTextTable *t = makeTable(doc);
        t->mergeCells(0, 0, 2, 2);
        const QString before = shapeOf(doc);
        const QTextTableFormat format = t->format();
        // Clearing the stacks keeps the build and the pre-merge from being undone, so the final
        // check proves the step added at most one undo entry.
        doc.clearUndoRedoStacks();
        QTextCursor c = cursorAt(t, {0, 0}, {2, 1});
        // The result is ignored, because a step that does nothing leaves no undo entry and the
        // guard below skips undo.
        run(Step(s), c);
        if (doc.isUndoAvailable())
            doc.undo();
        QCOMPARE(shapeOf(doc), before);
        QVERIFY(!doc.isUndoAvailable());
        // The table is fetched again from the document; the border check catches a Properties step
        // whose change is not part of the same undo entry.
        QCOMPARE(firstTable(doc)->format().border(), format.border());
    }
}

// A table inside a cell: the steps work on the inner table.
void TestTableOps::tableInsideACell()
{
    QTextDocument doc;
    QTextTable *outer = makeTable(doc);
    // The cursor sits after "e" in the middle cell, so the new 2 x 2 table is nested there. The
    // earlier test shows the cursor is then left in the first cell of the new table.
    QTextCursor c = outer->cellAt(1, 1).lastCursorPosition();
    QTextTable *inner = TableOps::insertTable(c, 2, 2);
    QVERIFY(inner);
    // The step acts on the table holding the cursor, so only the inner table grows, and the outer
    // one keeps its three rows.
    QVERIFY(TableOps::insertRow(c, true));
    QCOMPARE(inner->rows(), 3);
    QCOMPARE(outer->rows(), 3);
    // Deleting the cursor's column leaves the inner table one column wide, while the outer one
    // keeps its three columns.
    QVERIFY(TableOps::deleteColumns(c));
    QCOMPARE(inner->columns(), 1);
    QCOMPARE(outer->columns(), 3);
}

QTEST_MAIN(TestTableOps)
#include "tst_tableops.moc"
