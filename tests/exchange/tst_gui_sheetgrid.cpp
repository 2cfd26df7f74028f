// The read-only sheet grid of the import windows, on the offscreen platform.
#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"
#include "exchange/SheetTableModel.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/WorkbookChooser.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

class TestSheetGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::setScripted(true); }
    void widthsAndFormats();
    void tenThousandRows();
    void chooser();
};

namespace {
// Headings plus rows of: a code, a price, a sale date, a long description.
SheetTable lotSheet(int rows)
{
    // Row 0 holds the headings, and each later row holds one lot's four cells.
    std::vector<SheetCell> cells;
    const QStringList heads = {QStringLiteral("拍品编号"), QStringLiteral("起拍价"), QStringLiteral("成交时间"),
                               QStringLiteral("一段很长很长很长很长很长很长很长的标题文字")};
    for (int c = 0; c < heads.size(); ++c)
        cells.push_back({0, c, CellValue::fromText(heads.at(c))});
    for (int r = 1; r <= rows; ++r) {
        // Codes are zero-padded to five digits: row 1 gives A00001 and row 10000 gives A10000.
        cells.push_back({r, 0, CellValue::fromText(QStringLiteral("A%1").arg(r, 5, 10, QLatin1Char('0')))});
        cells.push_back({r, 1, CellValue::fromNumber(1234.5 * r)});
        cells.push_back({r, 2, CellValue::fromDateTime(QDateTime(QDate(2024, 5, 18), QTime(14, 30)))});
        cells.push_back({r, 3, CellValue::fromNumber(123456789.125)});
    }
    SheetTable t;
    QString error;
    // A table that cannot be built aborts the whole test run with the builder's error text.
    if (!buildSheetTable(std::move(cells), &t, &error))
        qFatal("%s", qPrintable(error));
    return t;
}
} // namespace

void TestSheetGrid::widthsAndFormats()
{
    SheetGrid grid;
    grid.resize(800, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(lotSheet(3));
    // The text column gets the fixed text width, while the number, date and long-heading columns
    // are sized but capped.
    QCOMPARE(grid.columnWidth(0), SheetGrid::kTextColumnWidth);
    for (int c = 1; c < 4; ++c) {
        QVERIFY2(grid.columnWidth(c) <= SheetGrid::kMaxColumnWidth, qPrintable(QString::number(grid.columnWidth(c))));
        QVERIFY(grid.columnWidth(c) > 20);
    }
    // Model row 0 is the first data row, because headings are header data; numbers show four
    // decimals, so 1234.5 becomes "1234.5000".
    QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("1234.5000"));
    // Row index 2 is the third lot, and its fixed value keeps all four decimals: 123456789.1250.
    QCOMPARE(grid.model()->index(2, 3).data().toString(), QStringLiteral("123456789.1250"));
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("2024-05-18 14:30:00"));
    // The header keeps the full long heading even though its column is capped in width.
    QCOMPARE(grid.model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("一段很长很长很长很长很长很长很长的标题文字"));
    QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);

    // The operator widens a column; the next sheet is laid out afresh.
    grid.horizontalHeader()->resizeSection(0, 300);
    grid.horizontalHeader()->resizeSection(1, 300);
    grid.setTable(lotSheet(2));
    QCOMPARE(grid.columnWidth(0), SheetGrid::kTextColumnWidth);
    QVERIFY(grid.columnWidth(1) <= SheetGrid::kMaxColumnWidth);
}

void TestSheetGrid::tenThousandRows()
{
    SheetGrid grid;
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setTable(lotSheet(10000));
    QCOMPARE(grid.model()->rowCount(), 10000);
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    // The row just above the viewport's bottom edge must be one of the last ten, which shows the
    // bottom of 10000 rows can be reached.
    const int lastShown = grid.rowAt(grid.viewport()->height() - 2);
    QVERIFY2(lastShown >= 9990, qPrintable(QString::number(lastShown)));
    QCOMPARE(grid.model()->index(9999, 0).data().toString(), QStringLiteral("A10000"));
    // clear() leaves an empty model rather than the previous sheet.
    grid.clear();
    QCOMPARE(grid.model()->rowCount(), 0);
}

void TestSheetGrid::chooser()
{
    // The queued name lies under this executable path, and the chooser returns it unchanged.
    AppPaths::setExePath(QStringLiteral("/tmp/quillon-chooser/"));
    FileDialog::queueFileName(QStringLiteral("/tmp/quillon-chooser/BasicExcel/拍品.xlsx"));
    QCOMPARE(chooseWorkbook(nullptr), QStringLiteral("/tmp/quillon-chooser/BasicExcel/拍品.xlsx"));
    // With no name queued the chooser behaves as if the dialog had been cancelled and returns an
    // empty string.
    QVERIFY(chooseWorkbook(nullptr).isEmpty()); // cancelled
}

QTEST_MAIN(TestSheetGrid)
#include "tst_gui_sheetgrid.moc"
