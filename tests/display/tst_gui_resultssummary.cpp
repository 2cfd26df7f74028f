// The window "拍卖成果表": the announcement list, the summary that follows the
// current announcement, and "发送Excel".
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"
#include "XlsxReadBack.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "display/ui/TfrmPMCG.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// A QTableWidget cell without an item returns null, so such a cell reads as an empty string.
QStringList gridColumn(QTableWidget *grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

// Clicks column 1 of the row, a cell that is visible in the announcement list.
void clickRow(ListGrid *grid, int row)
{
    QTableView *v = grid->view();
    const QRect rect = v->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
}
} // namespace

class TestResultsSummaryGui : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Exports go to the temporary folder: keep them inside this test's own.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // Runs once for the whole class. The shell hook records the path it is given and reports
        // success, so "发送Excel" can be checked without opening anything.
        MsgBox::setScripted(true);
        setShellHook([this](const QString &target) {
            m_opened << target;
            return true;
        });
    }
    void init();
    // Each test gets a fresh database; the temporary folder and the shell hook last for the whole
    // run.
    void cleanup() { m_db.tearDown(); }

    void listShowsAnnouncementsNewestFirst();
    void tableFollowsTheChosenAnnouncement();
    void sendToExcelWritesTheTableWithItsTitle();
    void printWaitsAndExitCloses();

private:
    // Logs the database's reason when an insert fails and passes the negative id through.
    int insert(const QString &table, const TDM::Values &values);

    QTemporaryDir m_tmp;
    QStringList m_opened;
    TDM m_dm;
    TestDb m_db;
    // Ids of the two announcements, filled in by init.
    int m_spring = -1;
    int m_autumn = -1;
};

int TestResultsSummaryGui::insert(const QString &table, const TDM::Values &values)
{
    QString why;
    const int id = m_dm.insert(table, values, &why);
    if (id < 0)
        qWarning("insert into %s failed: %s", qPrintable(table), qPrintable(why));
    return id;
}

// Spring gets two lots: lot 007 is sold (SaleStu 1) with a 2.5 sale to 张三, and lot 008 is waiting
// (SaleStu 0). Autumn has no lots.
void TestResultsSummaryGui::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_opened.clear();
    m_spring = insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("G-01")},
                                                   {QStringLiteral("PMHName"), QStringLiteral("春季拍卖会")}});
    m_autumn = insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("G-02")},
                                                   {QStringLiteral("PMHName"), QStringLiteral("秋季拍卖会")}});
    const int buyer = insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                      {QStringLiteral("Name"), QStringLiteral("张三")}});
    const int lot = insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_spring},
                                                    {QStringLiteral("PMSort"), 1},
                                                    {QStringLiteral("ResCode"), QStringLiteral("007")},
                                                    {QStringLiteral("ResName"), QStringLiteral("商铺")},
                                                    {QStringLiteral("Qty"), 1.0},
                                                    {QStringLiteral("MoneyStart"), 2.0},
                                                    {QStringLiteral("MoneyUnit"), 0},
                                                    {QStringLiteral("PriceStyle"), 0},
                                                    {QStringLiteral("SaleStu"), 1}});
    insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_spring},
                                    {QStringLiteral("PMSort"), 2},
                                    {QStringLiteral("ResCode"), QStringLiteral("008")},
                                    {QStringLiteral("ResName"), QStringLiteral("车位")},
                                    {QStringLiteral("Qty"), 1.0},
                                    {QStringLiteral("MoneyStart"), 1.0},
                                    {QStringLiteral("MoneyUnit"), 0},
                                    {QStringLiteral("SaleStu"), 0}});
    insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("2026-0001")},
                                            {QStringLiteral("PubID"), m_spring},
                                            {QStringLiteral("ResID"), lot},
                                            {QStringLiteral("DvpID"), buyer},
                                            {QStringLiteral("Price"), 2.5},
                                            {QStringLiteral("Total"), 2.5}});
}

void TestResultsSummaryGui::listShowsAnnouncementsNewestFirst()
{
    TfrmPMCG w(m_dm);
    QVERIFY(w.ReadyPubList());
    auto *pubs = child<ListGrid>(&w, "pubList");
    QCOMPARE(pubs->rowCount(), 2);
    // The later-inserted announcement, G-02, is row 0.
    QCOMPARE(pubs->model()->index(0, 1).data().toString(), QStringLiteral("G-02"));
    QCOMPARE(pubs->model()->index(1, 2).data().toString(), QStringLiteral("春季拍卖会"));
    QCOMPARE(pubs->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("公告号"));
    QCOMPARE(pubs->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("公告主题"));
    QVERIFY(MsgBox::shownTexts().isEmpty());

    // A list that cannot be read says so.
    QString why;
    // Renaming the table makes the list query fail; ReadyPubList then returns false and shows the
    // read error.
    QVERIFY2(m_dm.exec(QStringLiteral("ALTER TABLE TPubMain RENAME TO TPubMainGone"), {}, &why), qPrintable(why));
    TfrmPMCG broken(m_dm);
    QVERIFY(!broken.ReadyPubList());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
}

void TestResultsSummaryGui::tableFollowsTheChosenAnnouncement()
{
    TfrmPMCG w(m_dm);
    QVERIFY(w.ReadyPubList());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *pubs = child<ListGrid>(&w, "pubList");
    auto *grid = child<QTableWidget>(&w, "summaryGrid");
    auto *title = child<QLabel>(&w, "summaryTitle");

    // The newest announcement is current at first: it has no lots.
    QCOMPARE(title->text(), QStringLiteral("秋季拍卖会拍卖成果汇总表"));
    // With no lots the grid still keeps one empty row rather than none.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(gridColumn(grid, 0), QStringList{QString()});

    clickRow(pubs, 1);
    QCOMPARE(title->text(), QStringLiteral("春季拍卖会拍卖成果汇总表"));
    QCOMPARE(grid->rowCount(), 3);
    // The two lots are listed in PMSort order, and a "合计" total row follows them.
    QCOMPARE(gridColumn(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("合计")}));
    QCOMPARE(gridColumn(grid, 10), (QStringList{QStringLiteral("成交"), QStringLiteral("待交易"), QString()}));
    QCOMPARE(grid->item(0, 11)->text(), QStringLiteral("张三"));
    // One of the two lots is sold, which gives 50.00%.
    QCOMPARE(grid->item(2, 2)->text(), QStringLiteral("成交率:50.00%"));
    // The 2.5 total is shown with four decimals and a 万 suffix.
    QCOMPARE(grid->item(2, 8)->text(), QStringLiteral("2.5000万"));

    // Headings centred, "|" shown as a line break; the window's widths.
    QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("起始\n单价"));
    // The header text "起始\n单价" is centred.
    QCOMPARE(Qt::Alignment(grid->horizontalHeaderItem(5)->textAlignment()), Qt::Alignment(Qt::AlignCenter));
    // Columns 2 and 11 are checked for the fixed widths 174 and 90.
    QCOMPARE(grid->columnWidth(2), 174);
    QCOMPARE(grid->columnWidth(11), 90);

    // Going back to the autumn announcement resets the grid to its single empty row.
    clickRow(pubs, 0);
    QCOMPARE(title->text(), QStringLiteral("秋季拍卖会拍卖成果汇总表"));
    QCOMPARE(grid->rowCount(), 1);
}

void TestResultsSummaryGui::sendToExcelWritesTheTableWithItsTitle()
{
    TfrmPMCG w(m_dm);
    QVERIFY(w.ReadyPubList());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickRow(child<ListGrid>(&w, "pubList"), 1);

    // The export hands exactly one path to the shell hook, and no message box appears.
    QVERIFY(press(&w, "excelButton"));
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(MsgBox::shownTexts().isEmpty());
    const XlsxContent x = readXlsx(m_opened.first());
    QVERIFY(x.ok);
    // The title fills A1 and the headings fill row 2, keeping their line breaks. The lots take
    // rows 3 and 4, and the total lands on row 5.
    QCOMPARE(x.cell(QStringLiteral("A1")).toString(), QStringLiteral("春季拍卖会拍卖成果汇总表"));
    QCOMPARE(x.cell(QStringLiteral("A2")).toString(), QStringLiteral("拍卖序号"));
    QCOMPARE(x.cell(QStringLiteral("H2")).toString(), QStringLiteral("成交\n单价"));
    // The sequence number is stored as a number, while the code stays text.
    QCOMPARE(x.cell(QStringLiteral("A3")).toDouble(), 1.0);
    QCOMPARE(x.cell(QStringLiteral("B3")).toString(), QStringLiteral("007")); // a code keeps its zeros
    QCOMPARE(x.cell(QStringLiteral("I3")).toString(), QStringLiteral("2.5000万"));
    QCOMPARE(x.cell(QStringLiteral("L3")).toString(), QStringLiteral("张三"));
    QCOMPARE(x.cell(QStringLiteral("A5")).toString(), QStringLiteral("合计"));
    QCOMPARE(x.cell(QStringLiteral("C5")).toString(), QStringLiteral("成交率:50.00%"));
}

void TestResultsSummaryGui::printWaitsAndExitCloses()
{
    bool closed = false;
    // QVERIFY inside the lambda only returns from the lambda, so closed is set only when every
    // check before it passed.
    ModalDialog<TfrmPMCG> dialog([&closed](TfrmPMCG *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("拍卖成果表"));
        QVERIFY(child<QPushButton>(d, "printButton")->isEnabled());
        QCOMPARE(child<QPushButton>(d, "exitButton")->text(), QStringLiteral("退出(&X)"));
        QVERIFY(press(d, "exitButton"));
        closed = true;
    });
    ShowResultsSummary(nullptr, m_dm);
    QVERIFY(dialog.verify());
    QVERIFY(closed);
}

QTEST_MAIN(TestResultsSummaryGui)
#include "tst_gui_resultssummary.moc"
