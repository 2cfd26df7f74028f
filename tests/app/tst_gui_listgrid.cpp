// The list grid widget: title clicks, activation, current row, footer, export.
#include "TestDb.h"
#include "XlsxReadBack.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/PubUi.h"
#include "app/ui/Shell.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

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

private:
    QStringList namesShown() const;
    TDM m_dm;
    TestDb m_db;
    std::unique_ptr<ListGrid> m_grid;
};

void TestListGrid::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    GridSort::reset();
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
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy ORDER BY ID")));
    m_grid->resize(500, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestListGrid::cleanup()
{
    m_grid.reset();
    setShellHook({});
    m_db.tearDown();
}

QStringList TestListGrid::namesShown() const
{
    QStringList out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        out << m_grid->model()->value(r, QStringLiteral("Name")).toString();
    return out;
}

void TestListGrid::titleClickSortsAndKeepsTheCurrentRecord()
{
    QTableView *view = m_grid->view();
    QVERIFY(view->isColumnHidden(0));
    m_grid->setCurrentRow(1); // 张三
    const int zhang = m_grid->currentId();
    QHeaderView *header = view->horizontalHeader();
    const int x = header->sectionViewportPosition(1) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(namesShown(), (QStringList{QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("张三")}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(m_grid->currentId(), zhang);
    // The flag is shared: a click anywhere else flips it, so the next click here is ascending again.
    QCOMPARE(GridSort::nextOrder(), Qt::DescendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(namesShown().first(), QStringLiteral("李四"));
    QCOMPARE(m_grid->footerText(1), QStringLiteral("3 条"));
}

void TestListGrid::enterAndDoubleClickActivate()
{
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

void TestListGrid::reloadKeepsTheCurrentRecordWhenItIsStillThere()
{
    m_grid->setCurrentRow(2);
    const int li = m_grid->currentId();
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy ORDER BY ID DESC")));
    QCOMPARE(m_grid->currentId(), li);
    QCOMPARE(m_grid->currentRow(), 0);
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy WHERE ID<>? ORDER BY ID"), {li}));
    QCOMPARE(m_grid->currentRow(), 0);
    QSignalSpy spy(m_grid.get(), &ListGrid::currentRowChanged);
    QVERIFY(m_grid->load(m_dm, QStringLiteral("SELECT * FROM TBuy WHERE ID<0")));
    QVERIFY(m_grid->isEmpty());
    QCOMPARE(m_grid->currentId(), -1);
    QVERIFY(!m_grid->currentValue(QStringLiteral("Name")).isValid());
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toInt(), -1);
}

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
    setShellHook([&](const QString &target) {
        opened = target;
        return true;
    });
    QVERIFY(DataGridToExcel(QStringLiteral("竞买人信息"), m_grid->view()));
    const XlsxContent x = readXlsx(opened);
    QVERIFY(x.ok);
    QCOMPARE(x.cell(QStringLiteral("A1")).toString(), QStringLiteral("竞买人信息"));
    QCOMPARE(x.cell(QStringLiteral("A2")).toString(), QStringLiteral("竟买人名称")); // the hidden ID is left out
    QCOMPARE(x.cell(QStringLiteral("B2")).toString(), QStringLiteral("区域类别"));
    QCOMPARE(x.cell(QStringLiteral("A3")).toString(), QStringLiteral("王五"));
    QCOMPARE(x.cell(QStringLiteral("B3")).toString(), QStringLiteral("境外(含港、澳、台)"));
}

void TestListGrid::contextMenuSendsToExcelAndPrintsWhenAPreviewExists()
{
    QStringList opened;
    setShellHook([&](const QString &target) {
        opened << target;
        return true;
    });
    m_grid->setExportTitle(QStringLiteral("竞买人列表"));
    const QList<QAction *> actions = m_grid->contextMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("发送Excel"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("打印"));
    actions.at(0)->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(readXlsx(opened.first()).cell(QStringLiteral("A1")).toString(), QStringLiteral("竞买人列表"));
    QVERIFY(m_grid->view()->isEnabled());

    QString printedTitle;
    ListGrid::setPrintHook([&](const QString &title, QTableView *) { printedTitle = title; });
    actions.at(1)->trigger();
    QCOMPARE(printedTitle, QStringLiteral("竞买人列表"));
    ListGrid::setPrintHook({});
}

QTEST_MAIN(TestListGrid)
#include "tst_gui_listgrid.moc"
