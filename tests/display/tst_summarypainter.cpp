// The summary as the hall sees it, drawn into an image: heading colour, row
// height and column widths, texts where their cells are, nothing outside the
// rectangle it was given.
#include "display/SummaryPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
const QColor kOutside(255, 0, 255);

SummaryTable sampleTable()
{
    SummaryTable t;
    t.title = QStringLiteral("春季拍卖会拍卖成果汇总表");
    t.rows << SummaryHeadings();
    QStringList lot(kSummaryColumns, QString());
    lot[0] = QStringLiteral("1");
    lot[2] = QStringLiteral("国有建设用地使用权");
    lot[10] = QStringLiteral("成交");
    t.rows << lot;
    QStringList total(kSummaryColumns, QString());
    total[0] = QStringLiteral("合计");
    t.rows << total;
    t.totalWritten = true;
    return t;
}

QImage render(const QRect &rect, const SummaryTable &t, bool smallWindow = false, QSize size = {1024, 768})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(kOutside);
    QPainter p(&img);
    SummaryPainter::paint(p, rect, t, smallWindow);
    return img;
}

// Pixels in the box that are neither white nor the given background.
int inkIn(const QImage &img, const QRect &box, const QColor &background = Qt::white)
{
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c != background && c != Qt::white)
                ++ink;
        }
    return ink;
}

int firstCellLeft(const QRect &grid, int column)
{
    const QList<int> widths = SummaryDisplayWidths();
    int x = grid.left();
    for (int c = 0; c < column; ++c)
        x += widths.at(c);
    return x;
}
} // namespace

class TestSummaryPainter : public QObject
{
    Q_OBJECT
private slots:
    void headingRowHasTheStoredHeadingColour();
    void rowsAreThirtySixPixelsInTheDisplayWidths();
    void textsStandInTheirCells();
    void nothingIsDrawnOutsideTheRectangle();
    void smallWindowTitleIsSmaller();
    void smallWindowShowsEveryColumn();
};

void TestSummaryPainter::headingRowHasTheStoredHeadingColour()
{
    const QRect rect(0, 0, 1024, 768);
    const SummaryTable t = sampleTable();
    const QImage img = render(rect, t);
    const QRect grid = SummaryPainter::gridRect(rect, t);
    // 14548963 is 0x00DDFFE3 in the stored blue-green-red order.
    const QColor heading(0xE3, 0xFF, 0xDD);
    QCOMPARE(img.pixelColor(grid.left() + 3, grid.top() + 3), heading);
    QCOMPARE(img.pixelColor(grid.right() - 3, grid.top() + SummaryPainter::kRowHeight - 4), heading);
    // The lot row below is not coloured.
    QCOMPARE(img.pixelColor(grid.left() + 3, grid.top() + SummaryPainter::kRowHeight + 3), QColor(Qt::white));
}

void TestSummaryPainter::rowsAreThirtySixPixelsInTheDisplayWidths()
{
    const QRect rect(0, 0, 1024, 768);
    const SummaryTable t = sampleTable();
    const QRect grid = SummaryPainter::gridRect(rect, t);
    QCOMPARE(grid.width(), 903);
    QCOMPARE(grid.height(), 3 * SummaryPainter::kRowHeight);
    // Centred in a display that is wider than the grid, below the title.
    QCOMPARE(grid.left(), (1024 - 903) / 2);
    QVERIFY(grid.top() > 33);

    const QImage img = render(rect, t);
    // A cell's border sits where the widths put it: column 2 starts at
    // 36 + 73 pixels; the row border at 36 pixels.
    const int x = firstCellLeft(grid, 2);
    const QColor line = img.pixelColor(x, grid.top() + SummaryPainter::kRowHeight + 5);
    QVERIFY2(line != QColor(Qt::white), "no column border where column 2 begins");
    QCOMPARE(img.pixelColor(x + 2, grid.top() + 2 * SummaryPainter::kRowHeight + 10), QColor(Qt::white));
    QVERIFY(img.pixelColor(grid.left() + 20, grid.top() + 2 * SummaryPainter::kRowHeight) != QColor(Qt::white));
}

void TestSummaryPainter::textsStandInTheirCells()
{
    const QRect rect(0, 0, 1024, 768);
    const SummaryTable t = sampleTable();
    const QImage img = render(rect, t);
    const QRect grid = SummaryPainter::gridRect(rect, t);
    const int h = SummaryPainter::kRowHeight;
    const QList<int> widths = SummaryDisplayWidths();
    const auto cellInside = [&](int row, int col) {
        return QRect(firstCellLeft(grid, col) + 2, grid.top() + row * h + 2, widths.at(col) - 4, h - 4);
    };
    const QColor heading(0xE3, 0xFF, 0xDD);
    QVERIFY(inkIn(img, cellInside(0, 5), heading) > 0); // "起始|单价" on two lines
    QVERIFY(inkIn(img, cellInside(1, 2)) > 0);          // the lot name
    QCOMPARE(inkIn(img, cellInside(1, 3)), 0);          // an empty cell stays empty
    QVERIFY(inkIn(img, cellInside(2, 0)) > 0);          // "合计"
    // The title is drawn above the grid.
    QVERIFY(inkIn(img, QRect(0, 0, 1024, grid.top() - 1)) > 0);
}

void TestSummaryPainter::nothingIsDrawnOutsideTheRectangle()
{
    // A rectangle narrower and lower than the grid: it is cut at the edges.
    const QRect rect(200, 100, 400, 90);
    const QImage img = render(rect, sampleTable());
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            if (rect.contains(x, y))
                continue;
            if (img.pixelColor(x, y) != kOutside)
                QFAIL(qPrintable(QStringLiteral("drawn at %1,%2").arg(x).arg(y)));
        }
    QVERIFY(img.pixelColor(rect.left(), rect.top()) != kOutside);
    QVERIFY(img.pixelColor(rect.right(), rect.bottom()) != kOutside);
}

void TestSummaryPainter::smallWindowTitleIsSmaller()
{
    const SummaryTable t = sampleTable();
    const QRect display(0, 0, 1024, 768);
    const QRect small(0, 0, 341, 256);
    const int titleDisplay = SummaryPainter::gridRect(display, t).top();
    const int titleSmall = SummaryPainter::gridRect(small, t, true).top();
    QVERIFY2(titleSmall < titleDisplay, qPrintable(QStringLiteral("%1 vs %2").arg(titleSmall).arg(titleDisplay)));
    // The grid does not fit the small window: it starts at its left edge.
    QCOMPARE(SummaryPainter::gridRect(small, t, true).left(), 0);
    const QImage img = render(small, t, true, QSize(341, 256));
    QVERIFY(inkIn(img, QRect(0, 0, 341, titleSmall - 1)) > 0);
}

void TestSummaryPainter::smallWindowShowsEveryColumn()
{
    SummaryTable t = sampleTable();
    t.rows[1][11] = QStringLiteral("张三");
    const QRect small(0, 0, 341, 256);
    const QRect grid = SummaryPainter::gridRect(small, t, true);
    QVERIFY2(grid.right() <= small.right(), qPrintable(QStringLiteral("grid ends at %1").arg(grid.right())));
    QVERIFY(grid.width() >= small.width() - 1);
    // Rows shrink with the columns, so the grid keeps its proportions.
    const double scale = SummaryPainter::gridScale(small);
    QVERIFY(qAbs(grid.height() - 3 * SummaryPainter::kRowHeight * scale) <= 1);

    // The last column ("竞得人") is drawn: its heading and the buyer's name.
    const QImage img = render(small, t, true, QSize(341, 256));
    const int lastLeft = grid.left() + int((903 - 100) * scale) + 2;
    const QColor heading(0xE3, 0xFF, 0xDD);
    const int rowH = int(SummaryPainter::kRowHeight * scale);
    QVERIFY(inkIn(img, QRect(lastLeft, grid.top() + 1, grid.right() - lastLeft - 1, rowH - 2), heading) > 0);
    QVERIFY(inkIn(img, QRect(lastLeft, grid.top() + rowH + 1, grid.right() - lastLeft - 1, rowH - 2)) > 0);
    // And the heading colour reaches the right edge of the grid.
    QCOMPARE(img.pixelColor(grid.right() - 2, grid.top() + 2), heading);
}

QTEST_MAIN(TestSummaryPainter)
#include "tst_summarypainter.moc"
