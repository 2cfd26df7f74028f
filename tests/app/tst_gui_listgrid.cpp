// The list grid widget: title clicks, activation, current row, footer, export.
#include "TestDb.h"
#include "XlsxReadBack.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/PubUi.h"
#include "app/ui/Shell.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

// Each test gets a fresh grid from init over three buyers, and cleanup drops it before the
// database goes, so no test sees another's sort, current row or shell hook.
class TestListGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void titleClickSortsAndKeepsTheCurrentRecord();
    void enterAndDoubleClickActivate();
    void reloadKeepsTheCurrentRecordWhenItIsStillThere();
    void removedRowLeavesWithoutRequery();
    void exportTakesTheGridAsShown();
    void contextMenuSendsToExcelAndPrintsWhenAPreviewExists();

    void wideGridShowsWholeTextsAndTheLastColumnTakesTheRest();
    void operatorsColumnWidthSurvivesReloadSortAndResize();
    void narrowGridKeepsCaptionsAndShortColumnsWhole();
    void textCutShortShowsWholeAsTooltip();

private:
    QStringList namesShown() const;
    // A grid of lots whose names and numbers are long, width pixels wide.
    std::unique_ptr<ListGrid> longTextGrid(int width, int rows = 3) const;
    TDM m_dm;
    TestDb m_db;
    std::unique_ptr<ListGrid> m_grid;
};

// The rows go in as 王五, 张三, 李四, so with ORDER BY ID they sit at rows 0, 1 and 2. Their AreaClass
// values 2, 0 and 1 index the three captions of the coded column, so 王五 shows as 境外(含港、澳、台).
// Column 0 is the hidden ID, column 1 the name with a row-count footer, and column 2 the area.
void TestListGrid::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // GridSort keeps a sort order shared by every grid, so it is reset here or a click in an
    // earlier test would decide the first click's direction in this one.
    GridSort::reset();
    // Message boxes are scripted and the shown texts are cleared, so a box raised by the grid can
    // neither block the test nor leak into the next one.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    for (const auto &[name, area] : {std::pair{"王五", 2}, {"张三", 0}, {"李四", 1}})
        m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                             {QStringLiteral("Name"), QString::fromUtf8(name)},
                                             {QStringLiteral("AreaClass"), area}});
    m_grid = std::make_unique<ListGrid>();
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("Name"), QStringLiteral("竟买人名称"))
                            .withFooter(GridColumn::Footer::Count, QStringLiteral("0 条")),
                        GridColumn::coded(QStringLiteral("AreaClass"), QStringLiteral("区域类别"),
                                          {QStringLiteral("本市"), QStringLiteral("国内其他地区"),
                                           QStringLiteral("境外(含港、澳、台)")})});
    // load must succeed before the grid is shown, since every test starts from these three rows.
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy ORDER BY ID")));
    m_grid->resize(500, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestListGrid::cleanup()
{
    // The grid is destroyed before tearDown, so it never outlives the database behind its model.
    m_grid.reset();
    // An empty hook removes the capture set by the export tests.
    setShellHook({});
    m_db.tearDown();
}

// Names are read from the model row by row, so the list follows the order the grid shows after a
// sort.
QStringList TestListGrid::namesShown() const
{
    QStringList out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        out << m_grid->model()->value(r, QStringLiteral("Name")).toString();
    return out;
}

// Row 1 is 张三, and its ID is kept so the test can check that the current record follows the data
// through the sort, not the row number.
void TestListGrid::titleClickSortsAndKeepsTheCurrentRecord()
{
    QTableView *view = m_grid->view();
    QVERIFY(view->isColumnHidden(0));
    m_grid->setCurrentRow(1); // 张三
    const int zhang = m_grid->currentId();
    QHeaderView *header = view->horizontalHeader();
    // Five pixels into section 1 lands on the name title, not on the edge between sections, where
    // a press would start a resize.
    const int x = header->sectionViewportPosition(1) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(namesShown(), (QStringList{QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("张三")}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // After the ascending sort 张三 moves to row 2, yet currentId still gives its ID.
    QCOMPARE(m_grid->currentId(), zhang);
    // The flag is shared: a click anywhere else flips it, so the next click here is ascending again.
    QCOMPARE(GridSort::nextOrder(), Qt::DescendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(namesShown().first(), QStringLiteral("李四"));
    // The count footer is recomputed from the rows shown, here 3.
    QCOMPARE(m_grid->footerText(1), QStringLiteral("3 条"));
}

void TestListGrid::enterAndDoubleClickActivate()
{
    // activated carries the row number. Enter on row 2 gives 2, and the double click on row 0
    // gives 0.
    QSignalSpy spy(m_grid.get(), &ListGrid::activated);
    m_grid->setCurrentRow(2);
    m_grid->view()->setFocus();
    QTest::keyClick(m_grid->view(), Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    const QRect cell = m_grid->view()->visualRect(m_grid->model()->index(0, 1));
    // A real double click starts with a press on the same cell.
    QTest::mouseClick(m_grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(m_grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 0);
}

// Row 2 is 李四, which has the highest ID, so the descending reload puts it at row 0 while the
// current ID stays the same.
void TestListGrid::reloadKeepsTheCurrentRecordWhenItIsStillThere()
{
    m_grid->setCurrentRow(2);
    const int li = m_grid->currentId();
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy ORDER BY ID DESC")));
    QCOMPARE(m_grid->currentId(), li);
    QCOMPARE(m_grid->currentRow(), 0);
    // This query leaves the current record out, so there is nothing to follow, and the current row
    // falls back to 0 instead.
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy WHERE ID<>? ORDER BY ID"), {li}));
    QCOMPARE(m_grid->currentRow(), 0);
    // The spy starts only now, so it records just the change caused by the empty result.
    QSignalSpy spy(m_grid.get(), &ListGrid::currentRowChanged);
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy WHERE ID<0")));
    QVERIFY(m_grid->isEmpty());
    QCOMPARE(m_grid->currentId(), -1);
    QVERIFY(!m_grid->currentValue(QStringLiteral("Name")).isValid());
    // More than one change may be emitted while the rows go, so the test only requires at least
    // one and a final value of -1. That is the same -1 that currentId gives for "no record".
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toInt(), -1);
}

// removeCurrentRow takes the row out of the grid's model only. The footer drops to 2 and the
// current row stays at 0, while the table still counts 3 rows.
void TestListGrid::removedRowLeavesWithoutRequery()
{
    m_grid->setCurrentRow(0);
    m_grid->removeCurrentRow();
    QCOMPARE(m_grid->rowCount(), 2);
    QCOMPARE(m_grid->currentRow(), 0);
    QCOMPARE(m_grid->footerText(1), QStringLiteral("2 条"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TBuy")), QStringLiteral("3"));
}

void TestListGrid::exportTakesTheGridAsShown()
{
    QString opened;
    // The hook records the file the export asks the shell to open and reports success, so no
    // spreadsheet program starts and the test can read the file back.
    setShellHook([&](const QString &target) {
        opened = target;
        return true;
    });
    QVERIFY(DataGridToExcel(QStringLiteral("竞买人信息"), m_grid->view()));
    const XlsxContent x = readXlsx(opened);
    QVERIFY(x.ok);
    // Row 1 holds the title, row 2 the visible captions and row 3 onward the records. The hidden
    // ID column is skipped, so the name lands in column A.
    QCOMPARE(x.cell(QStringLiteral("A1")).toString(), QStringLiteral("竞买人信息"));
    QCOMPARE(x.cell(QStringLiteral("A2")).toString(), QStringLiteral("竟买人名称")); // the hidden ID is left out
    QCOMPARE(x.cell(QStringLiteral("B2")).toString(), QStringLiteral("区域类别"));
    QCOMPARE(x.cell(QStringLiteral("A3")).toString(), QStringLiteral("王五"));
    // 王五 has AreaClass 2, so the cell holds the third caption rather than the number.
    QCOMPARE(x.cell(QStringLiteral("B3")).toString(), QStringLiteral("境外(含港、澳、台)"));
}

void TestListGrid::contextMenuSendsToExcelAndPrintsWhenAPreviewExists()
{
    QStringList opened;
    setShellHook([&](const QString &target) {
        opened << target;
        return true;
    });
    // The export title given here becomes the A1 cell for the Excel action and the title handed to
    // the print hook.
    m_grid->setExportTitle(QStringLiteral("竞买人列表"));
    const QList<QAction *> actions = m_grid->contextMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("发送Excel"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("打印"));
    actions.at(0)->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(readXlsx(opened.first()).cell(QStringLiteral("A1")).toString(), QStringLiteral("竞买人列表"));
    // The view must be enabled again once the export is done.
    QVERIFY(m_grid->view()->isEnabled());

    QString printedTitle;
    // The print hook replaces real printing and receives the title and view. It is cleared
    // afterwards because it is set through a static call, so it would otherwise reach later tests.
    ListGrid::setPrintHook([&](const QString &title, QTableView *) { printedTitle = title; });
    actions.at(1)->trigger();
    QCOMPARE(printedTitle, QStringLiteral("竞买人列表"));
    ListGrid::setPrintHook({});
}

namespace {
const QString kLongName = QStringLiteral("2024春季土地拍卖会（第三批次）国有建设用地使用权挂牌出让");
const QString kLongParam = QStringLiteral("[出让面积：12345.67平方米，容积率≤2.5]");

// The width a cell needs to show text without "…": the text plus the margins
// the item delegate keeps on both sides plus the grid line.
int neededWidth(const QTableView *view, const QString &text)
{
    // The delegate keeps the focus frame margin plus one pixel on each side of the text. The
    // trailing +1 in the next line is the grid line, so a text with advance t needs t + 2·(margin)
    // + 1 pixels.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

// Hidden columns such as ID are left out, so the widths summed and checked are only those a user
// can see.
QList<int> visibleColumns(const QTableView *view)
{
    QList<int> out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            out << c;
    return out;
}

// The sum of visible widths is compared with the viewport width to tell whether the columns fill
// the view exactly, fall short or overflow.
int columnsWidth(const QTableView *view)
{
    int sum = 0;
    for (int c : visibleColumns(view))
        sum += view->columnWidth(c);
    return sum;
}
} // namespace

// The grid is fed records directly through its model, not through a database. Only the last row
// gets the long name and the long parameter, so a width rule that looked at the first row only
// would miss them. rows must be at least 1, since records.last() is called. Para is declared with
// 150 as its width, and the narrow test treats that as its readable minimum.
std::unique_ptr<ListGrid> TestListGrid::longTextGrid(int width, int rows) const
{
    auto grid = std::make_unique<ListGrid>();
    grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                      GridColumn::text(QStringLiteral("PMHName"), QStringLiteral("拍卖会名称")),
                      GridColumn::coded(QStringLiteral("ResType"), QStringLiteral("类型"),
                                        {QStringLiteral("土地"), QStringLiteral("探矿权")}),
                      GridColumn::number(QStringLiteral("MoneyStart"), QStringLiteral("起始价"), QStringLiteral("0.0000")),
                      GridColumn::text(QStringLiteral("Para"), QStringLiteral("参数"), 150)});
    QList<QSqlRecord> records;
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("PMHName"), QStringLiteral("ResType"),
                             QStringLiteral("MoneyStart"), QStringLiteral("Para")};
    // The price is 999999999.9999 under the "0.0000" format, so the number column is wide but
    // short enough to be kept whole.
    for (int i = 0; i < rows; ++i)
        records << RecordTableModel::makeRecord(
            fields, {i + 1, i == rows - 1 ? kLongName : QStringLiteral("春季拍卖会"), 0, 999999999.9999, QStringLiteral("短")});
    records.last().setValue(QStringLiteral("Para"), kLongParam);
    grid->model()->setRecords(records);
    grid->resize(width, 300);
    grid->show();
    return grid;
}

void TestListGrid::wideGridShowsWholeTextsAndTheLastColumnTakesTheRest()
{
    const std::unique_ptr<ListGrid> grid = longTextGrid(1200);
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    const QTableView *view = grid->view();
    const RecordTableModel *model = grid->model();
    // The longest text sits in the last row: every row counts, not only the first.
    const int last = model->rowCount() - 1;
    // Each visible column must hold both its caption (the header's size hint) and the texts of the
    // first and last rows.
    for (int c : visibleColumns(view)) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c), qPrintable(caption));
        for (int r : {0, last}) {
            const QString text = model->data(model->index(r, c)).toString();
            QVERIFY2(view->columnWidth(c) >= neededWidth(view, text), qPrintable(caption + QLatin1Char(' ') + text));
        }
    }
    // With room to spare the columns end exactly at the viewport edge, so no gap is left and no
    // scroll bar appears.
    QCOMPARE(columnsWidth(view), view->viewport()->width());
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    // The short columns are not blown up to share the room: the last one takes it.
    const int type = model->columnOf(QStringLiteral("ResType"));
    QVERIFY(view->columnWidth(type) < 2 * view->horizontalHeader()->sectionSizeHint(type));

    // Wider still: the last column takes the new room, the others stay.
    const int nameWidth = view->columnWidth(model->columnOf(QStringLiteral("PMHName")));
    grid->resize(1400, 300);
    QTRY_COMPARE(columnsWidth(view), view->viewport()->width());
    QCOMPARE(view->columnWidth(model->columnOf(QStringLiteral("PMHName"))), nameWidth);
}

void TestListGrid::operatorsColumnWidthSurvivesReloadSortAndResize()
{
    // The operator drags the right edge of "竟买人名称" 60 pixels to the right.
    QTableView *view = m_grid->view();
    QHeaderView *header = view->horizontalHeader();
    const int before = view->columnWidth(1);
    // The press lands one pixel inside the right edge of section 1, where the header starts a
    // resize rather than a sort.
    const int edge = header->sectionViewportPosition(1) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    // The drag goes in two steps and ends 60 pixels to the right. Only 50 are required, since the
    // header may round or limit the new width.
    QTest::mouseMove(header->viewport(), QPoint(edge + 30, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 60, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
    const int chosen = view->columnWidth(1);
    QVERIFY2(chosen >= before + 50, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(chosen)));

    // A reload, a sort click on column 2 and a window resize each must leave the dragged width
    // exactly as chosen.
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy ORDER BY Name")));
    QCOMPARE(view->columnWidth(1), chosen);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, y));
    QCOMPARE(view->columnWidth(1), chosen);
    m_grid->resize(700, 300);
    // Other columns may absorb the new room; QTRY_COMPARE waits for that relayout before column 1
    // is checked.
    QTRY_COMPARE(columnsWidth(view), view->viewport()->width());
    QCOMPARE(view->columnWidth(1), chosen);
}

void TestListGrid::narrowGridKeepsCaptionsAndShortColumnsWhole()
{
    // At 420 pixels the columns fit without a scroll bar, so the long texts must be shortened
    // while the captions stay whole.
    const std::unique_ptr<ListGrid> grid = longTextGrid(420);
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    const QTableView *view = grid->view();
    const RecordTableModel *model = grid->model();
    QVERIFY(columnsWidth(view) <= view->viewport()->width());
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    for (int c : visibleColumns(view))
        QVERIFY(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c));
    // The long texts give way; the short ones stay whole.
    for (const char *field : {"ResType", "MoneyStart"}) {
        const int c = model->columnOf(QString::fromLatin1(field));
        QVERIFY2(view->columnWidth(c) >= neededWidth(view, model->data(model->index(0, c)).toString()), field);
    }

    // Narrower than the captions themselves: a scroll bar is needed anyway,
    // so captions and short texts stay whole and long ones stay readable.
    grid->resize(150, 300);
    QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
    for (int c : visibleColumns(view))
        QVERIFY(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c));
    for (const char *field : {"ResType", "MoneyStart"}) {
        const int c = model->columnOf(QString::fromLatin1(field));
        QVERIFY2(view->columnWidth(c) >= neededWidth(view, model->data(model->index(0, c)).toString()), field);
    }
    const int name = model->columnOf(QStringLiteral("PMHName"));
    QVERIFY(view->columnWidth(name) >= neededWidth(view, kLongName.left(8)));
    // The width the window gave a column counts as readable.
    QVERIFY(view->columnWidth(model->columnOf(QStringLiteral("Para"))) >= 150);
}

void TestListGrid::textCutShortShowsWholeAsTooltip()
{
    const std::unique_ptr<ListGrid> grid = longTextGrid(420);
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    const QTableView *view = grid->view();
    const RecordTableModel *model = grid->model();
    // tipAt hides any earlier tooltip and waits for it to go. It then sends a tooltip help event
    // straight to the viewport at the cell centre and returns the text shown, or an empty string
    // when no tip appears. If the old tip stays, it returns a marker text, which makes the
    // comparison fail visibly instead of reading a stale tip.
    auto tipAt = [&](int row, const QString &field) {
        QToolTip::hideText(); // goes after a short delay
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(the last tooltip stayed)");
        const QRect cell = view->visualRect(model->index(row, model->columnOf(field)));
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const int last = model->rowCount() - 1;
    // This guards the precondition that the long name really is cut short at 420 pixels; otherwise
    // no tooltip would be expected.
    QVERIFY(view->columnWidth(model->columnOf(QStringLiteral("PMHName"))) < neededWidth(view, kLongName));
    QCOMPARE(tipAt(last, QStringLiteral("PMHName")), kLongName);
    QCOMPARE(tipAt(0, QStringLiteral("PMHName")), QString()); // shown whole already
    QCOMPARE(tipAt(0, QStringLiteral("ResType")), QString());
    QToolTip::hideText();
}

QTEST_MAIN(TestListGrid)
#include "tst_gui_listgrid.moc"
