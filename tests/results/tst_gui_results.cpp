// The deal results register page: the query behind the filter bar, the
// buttons following the current result, give-up and restore through the real
// button, check-and-correct with "自动计算", and the documents' refusals on an
// empty list.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "results/ui/ResultsPage.h"
#include "results/ui/TfrmSaleCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Before every test, init opens a fresh database, puts MsgBox in scripted mode, fixes the clock,
// and adds one publication, one buyer and one lot of type 8 marked sold (SaleStu 1); cleanup
// undoes the clock and the global parameters so later tests start clean.
class TestGuiResults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void queryAndButtonsFollowTheResult();
    void giveUpAndRestoreThroughTheButton();
    void checkAndCorrectComputesAndStores();
    void emptyListRefusesDocuments();

private:
    int deal(int resId, int saleType, int hour, double total);

    TDM m_dm;
    TestDb m_db;
    // Ids of the rows made in init; m_bills counts deals so that each one gets its own bill
    // number.
    int m_pub = -1;
    int m_buyer = -1;
    int m_lot = -1;
    int m_bills = 0;
};

void TestGuiResults::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    // The page's default filter ends on the clock's date and starts one month earlier, as the
    // first test checks, so deals made at earlier hours of that day are inside it.
    Clock::setNow(QDateTime(QDate(2026, 5, 8), QTime(18, 0)));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-05")}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三公司")}});
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("ResCode"), QStringLiteral("JC-001")},
                                                 {QStringLiteral("ResName"), QStringLiteral("江北地块")},
                                                 {QStringLiteral("ResType"), 8},
                                                 {QStringLiteral("Unit"), QStringLiteral("平方米")},
                                                 {QStringLiteral("SaleStu"), 1}});
}

void TestGuiResults::cleanup()
{
    // Clears the fixed time, and resets the global parameters to defaults, which undoes the
    // serverCustStyle set in checkAndCorrectComputesAndStores.
    Clock::setNow(QDateTime());
    Para() = SysParams();
    m_db.tearDown();
}

// Inserts one TSaleSuccess row for the lot. Bill numbers are "2026-" plus the counter padded to
// four digits, so 0001, 0002 and so on. SaleType 2 is a deal without a buyer: DvpID -1 and plate
// 0. Price is the total over the quantity of 10, so 120 gives 12. Returns the new id.
int TestGuiResults::deal(int resId, int saleType, int hour, double total)
{
    const QString bill = QStringLiteral("2026-%1").arg(++m_bills, 4, 10, QLatin1Char('0'));
    return m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), bill},
                                                        {QStringLiteral("PubID"), m_pub},
                                                        {QStringLiteral("ResID"), resId},
                                                        {QStringLiteral("ResCode"), QStringLiteral("JC-001")},
                                                        {QStringLiteral("ResTYpe"), 8},
                                                        {QStringLiteral("SaleType"), saleType},
                                                        {QStringLiteral("DvpID"), saleType == 2 ? -1 : m_buyer},
                                                        {QStringLiteral("HpCode"), saleType == 2 ? 0 : 18},
                                                        // A name the row kept from an older spelling.
                                                        {QStringLiteral("DvpName"), QStringLiteral("张三")},
                                                        {QStringLiteral("Qty"), 10.0},
                                                        {QStringLiteral("Total"), total},
                                                        {QStringLiteral("Price"), total / 10},
                                                        {QStringLiteral("DVPCustTotal"), 1000.0},
                                                        {QStringLiteral("OcrTime"),
                                                         QDateTime(QDate(2026, 5, 8), QTime(hour, 0))}});
}

void TestGuiResults::queryAndButtonsFollowTheResult()
{
    // The sale is at hour 10 and the no-sale at hour 11, so newest first puts the no-sale on row
    // 0; the three bids have orders 1 to 3.
    const int sold = deal(m_lot, 1, 10, 120);
    const int passed = deal(m_lot, 2, 11, 0);
    for (int order = 1; order <= 3; ++order)
        QVERIFY(m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                              {QStringLiteral("ResID"), m_lot},
                                                              {QStringLiteral("OcrOrder"), order},
                                                              {QStringLiteral("HPCode"), 17 + order},
                                                              {QStringLiteral("Total"), 100.0 + order * 10}}) > 0);
    ResultsPage page(m_dm);
    page.resize(1200, 700);
    page.show();
    QCOMPARE(page.m_from->date(), QDate(2026, 4, 8));
    QCOMPARE(page.m_to->date(), QDate(2026, 5, 8));
    QVERIFY(press(page.m_btnQuery));
    QCOMPARE(page.m_grid->rowCount(), 2);
    // Newest first: the no-sale; its buttons are off.
    QCOMPARE(page.m_grid->currentId(), passed);
    // On the no-sale row the four document and give-up buttons are off, and row 0, column 1 has
    // this background colour.
    QVERIFY(!page.m_btnConfirmation->isEnabled() && !page.m_btnCheck->isEnabled() && !page.m_btnFeeBill->isEnabled()
            && !page.m_btnGiveUp->isEnabled());
    QCOMPARE(page.m_grid->model()->data(page.m_grid->model()->index(0, 1), Qt::BackgroundRole).value<QColor>(),
             QColor(166, 202, 240));
    page.m_grid->setCurrentRow(1);
    QCOMPARE(page.m_grid->currentId(), sold);
    QVERIFY(page.m_btnConfirmation->isEnabled() && page.m_btnCheck->isEnabled() && page.m_btnFeeBill->isEnabled());
    QCOMPARE(page.m_btnGiveUp->text(), QStringLiteral("放弃成交"));
    // The buyer as he is called now.
    QCOMPARE(page.m_grid->currentValue(QStringLiteral("DvpName")).toString(), QStringLiteral("张三公司"));
    // The bids of the lot, newest first.
    QCOMPARE(page.m_bidGrid->rowCount(), 3);
    // The bid grid follows the current result and lists its bids newest first, so order 3 is on
    // top.
    QCOMPARE(page.m_bidGrid->model()->value(0, QStringLiteral("OcrOrder")).toInt(), 3);
    // Footers: count and sums.
    QCOMPARE(page.m_grid->footerText(page.m_grid->model()->columnOf(QStringLiteral("ResCode"))), QStringLiteral("2条"));
    QCOMPARE(page.m_grid->footerText(page.m_grid->model()->columnOf(QStringLiteral("Total"))),
             QStringLiteral("120.0000"));
    // The two-level titles: the group over "号牌" … "总价(万)".
    QCOMPARE(page.m_grid->model()->headerData(page.m_grid->model()->columnOf(QStringLiteral("HpCode")), Qt::Horizontal)
                 .toString(),
             QStringLiteral("成交|号牌"));
    QVERIFY(page.m_grid->view()->horizontalHeader()->sizeHint().height()
            > page.m_bidGrid->view()->horizontalHeader()->sizeHint().height() * 3 / 2);

    // The result filter through its list: deals only.
    page.m_result->setCurrentIndex(0);
    emit page.m_result->activated(0);
    QCOMPARE(page.m_grid->rowCount(), 1);
    // A lot text typed and Enter.
    page.m_lot->setFocus();
    // A lot text that matches nothing, then Enter, runs the query again: the result grid is empty,
    // and so is the bid grid that follows it.
    typeText(page.m_lot, QStringLiteral("没有这个"));
    QTest::keyClick(page.m_lot, Qt::Key_Return);
    QVERIFY(page.m_grid->isEmpty());
    QVERIFY(page.m_bidGrid->isEmpty());
    // The navigation leaves the text filters out.
    page.openFromNavigation();
    QCOMPARE(page.m_grid->rowCount(), 1);
}

void TestGuiResults::giveUpAndRestoreThroughTheButton()
{
    const int sold = deal(m_lot, 1, 10, 120);
    ResultsPage page(m_dm);
    page.show();
    QVERIFY(page.query());
    QCOMPARE(page.m_grid->currentId(), sold);

    // No to the confirmation leaves SaleType at 1.
    MsgBox::queueAnswer(false);
    QVERIFY(press(page.m_btnGiveUp));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {sold}),
             QStringLiteral("1"));

    MsgBox::queueAnswer(true);
    // Yes after a warning: SaleType becomes 3, the lot's SaleStu goes to 0, the button turns into
    // restore, the confirmation button is off and the list shows "放弃".
    QVERIFY(press(page.m_btnGiveUp));
    QVERIFY(MsgBox::shownTexts().last().contains(QStringLiteral("放弃成交后，将不能再做服务费调整打印")));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {sold}),
             QStringLiteral("3"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleStu from TRes where ID=?"), {m_lot}), QStringLiteral("0"));
    QCOMPARE(page.m_btnGiveUp->text(), QStringLiteral("恢复成交"));
    QVERIFY(!page.m_btnConfirmation->isEnabled());
    QCOMPARE(page.m_grid->model()->data(page.m_grid->model()->index(0, page.m_grid->model()->columnOf(
                                                                            QStringLiteral("SaleType")))),
             QVariant(QStringLiteral("放弃")));

    MsgBox::queueAnswer(true);
    // Restoring asks its own question, puts the lot back to SaleStu 1 and gives the button its
    // first label back.
    QVERIFY(press(page.m_btnGiveUp));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("您确认选定成交记录恢复成交吗？"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleStu from TRes where ID=?"), {m_lot}), QStringLiteral("1"));
    QCOMPARE(page.m_btnGiveUp->text(), QStringLiteral("放弃成交"));
}

void TestGuiResults::checkAndCorrectComputesAndStores()
{
    // One fee bracket for type 8 from 0 to 1000000000, rate 2 and ZR rate 1; serverCustStyle 1 is
    // set before the page opens.
    QVERIFY(m_dm.insert(QStringLiteral("TCastRate"), {{QStringLiteral("ResType"), 8},
                                                      {QStringLiteral("MarketType"), 0},
                                                      {QStringLiteral("MinMoney"), 0},
                                                      {QStringLiteral("MaxMoney"), 1000000000},
                                                      {QStringLiteral("Rate"), 2.0},
                                                      {QStringLiteral("RateZR"), 1.0}}) > 0);
    Para().serverCustStyle = 1;
    const int sold = deal(m_lot, 1, 10, 120);
    ResultsPage page(m_dm);
    page.show();
    QVERIFY(page.query());
    {
        // The total is retyped from 120 to 150. "自动计算" then gives 30000.00 and 15000.00, which
        // match 150 times 10000 times the 2 and 1 percent rates.
        ModalDialog<TfrmSaleCheck> dlg([](TfrmSaleCheck *d) {
            QCOMPARE(d->m_total->text(), QStringLiteral("120.0000"));
            d->m_total->setFocus();
            d->m_total->selectAll();
            QTest::keyClick(d->m_total, Qt::Key_Backspace);
            QTest::keyClicks(d->m_total, QStringLiteral("150"));
            QVERIFY(press(d->m_btnAuto));
            QCOMPARE(d->m_buyerFee->text(), QStringLiteral("30000.00"));
            QCOMPARE(d->m_consignorFee->text(), QStringLiteral("15000.00"));
            QVERIFY(press(d->m_btnOk));
        });
        QVERIFY(press(page.m_btnCheck));
        QVERIFY(dlg.verify());
    }
    // OK stores the new total, the price 150 / 10 = 15, and the buyer fee.
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Total from TSaleSuccess where ID=?"), {sold}), 150.0);
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Price from TSaleSuccess where ID=?"), {sold}), 15.0);
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("DVPCustTotal from TSaleSuccess where ID=?"), {sold}), 30000.0);
    // The list was queried again and shows the new total.
    QCOMPARE(page.m_grid->model()->value(0, QStringLiteral("Total")).toDouble(), 150.0);
}

void TestGuiResults::emptyListRefusesDocuments()
{
    ResultsPage page(m_dm);
    page.show();
    QVERIFY(page.query());
    QVERIFY(page.m_grid->isEmpty());
    // The confirmation button is off with an empty list, so it is enabled by hand to let the press
    // reach its handler; both documents refuse with the same message.
    page.m_btnConfirmation->setEnabled(true);
    QVERIFY(press(page.m_btnConfirmation));
    QVERIFY(press(page.m_btnHighestBid));
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("没有可打印的记录！"), QStringLiteral("没有可打印的记录！")}));
}

// QTEST_MAIN builds the application and runs each private slot between init and cleanup; the moc
// include serves the Q_OBJECT class in this file.
QTEST_MAIN(TestGuiResults)
#include "tst_gui_results.moc"
