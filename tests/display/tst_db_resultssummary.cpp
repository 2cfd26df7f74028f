// The results summary of an announcement on both engines: one row per lot
// that is not withdrawn, each lot's current result, the money cells in the
// lot's own unit, and the total row with the sums and the deal rate.
#include "TestDb.h"

#include "display/ResultsSummary.h"

#include <QtTest>

namespace {
// A lot to enter: Lot(2).stu(1).start(10) ...
struct Lot
{
    // Each setter returns *this so a lot can be built in one chained expression; unset fields keep
    // the defaults below.
    explicit Lot(int s) : sort(s) {}
    Lot &named(const QString &n) { name = n; return *this; }
    Lot &stu(int v) { saleStu = v; return *this; }
    Lot &unit(int v) { moneyUnit = v; return *this; }
    Lot &style(int v) { priceStyle = v; return *this; }
    Lot &quantity(double v) { qty = v; return *this; }
    Lot &startAt(double v) { start = v; return *this; }

    // The position in the sale order, which is also used to derive the lot's code "C<sort>" and
    // its default name.
    int sort;
    QString name;
    // As the tests below use it: 0 waiting, 1 sold, 2 passed, 3 withdrawn.
    int saleStu = 0;
    // 0 means the lot's money is shown in 万, 1 in 元 (the stored value multiplied by 10000).
    int moneyUnit = 0;
    // 1 means the start is a unit price, 0 means it is the lot's total price.
    int priceStyle = 0;
    // A quantity of 1 by default keeps unit and total prices equal unless a test sets one.
    double qty = 1;
    double start = 1;
};

// A row of kSummaryColumns empty cells, which is what the summary writes where a lot row or the
// total has nothing to show.
QStringList blankRow()
{
    return QStringList(kSummaryColumns, QString());
}
} // namespace

class TestResultsSummary : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        m_pub = insert(QStringLiteral("TPubMain"),
                       {{QStringLiteral("PubCode"), QStringLiteral("G-01")},
                        {QStringLiteral("PMHName"), QStringLiteral("春季拍卖会")}});
        m_buyer = insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                  {QStringLiteral("Name"), QStringLiteral("张三")}});
    }
    void cleanup() { m_db.tearDown(); }

    void noLotsGivesHeadingsAndOneEmptyRow_data();
    void noLotsGivesHeadingsAndOneEmptyRow();
    void lotRowsFollowTheSaleOrder();
    void twoOfThreeSoldGiveTheDealRate();
    void waitingLotHasNoResult();
    void moneyCellsFollowTheLotsUnitAndPricing_data();
    void moneyCellsFollowTheLotsUnitAndPricing();
    void sumsAreInWanWhenAnyLotIsInWan();
    void sumsAreInYuanWhenEveryLotIsInYuan();
    void reauctionedLotShowsItsCurrentResult();
    void otherAnnouncementsStayOut();
    void failingResultReadStopsWithoutTotal();

private:
    int insert(const QString &table, const TDM::Values &values);
    // A negative pubId means m_pub. The unit is always "平方米", and a lot without a name gets
    // "拍品<sort>".
    int addLot(const Lot &lot, int pubId = -1);
    // Writes one result row for the lot. A buyer below 0 gives SaleType 2 (no buyer) and otherwise
    // 1, and DvpID then carries the buyer.
    int addDeal(int lotId, double price, double total, int buyer, int pubId = -1);
    void addBids(int lotId, int count);

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
    int m_buyer = -1;
};

int TestResultsSummary::insert(const QString &table, const TDM::Values &values)
{
    QString why;
    const int id = m_dm.insert(table, values, &why);
    if (id < 0)
        qWarning("insert into %s failed: %s", qPrintable(table), qPrintable(why));
    return id;
}

int TestResultsSummary::addLot(const Lot &lot, int pubId)
{
    return insert(QStringLiteral("TRes"),
                  {{QStringLiteral("PubID"), pubId < 0 ? m_pub : pubId},
                   {QStringLiteral("PMSort"), lot.sort},
                   {QStringLiteral("ResCode"), QStringLiteral("C%1").arg(lot.sort)},
                   {QStringLiteral("ResName"), lot.name.isEmpty() ? QStringLiteral("拍品%1").arg(lot.sort) : lot.name},
                   {QStringLiteral("Qty"), lot.qty},
                   {QStringLiteral("Unit"), QStringLiteral("平方米")},
                   {QStringLiteral("MoneyStart"), lot.start},
                   {QStringLiteral("MoneyUnit"), lot.moneyUnit},
                   {QStringLiteral("PriceStyle"), lot.priceStyle},
                   {QStringLiteral("SaleStu"), lot.saleStu}});
}

int TestResultsSummary::addDeal(int lotId, double price, double total, int buyer, int pubId)
{
    // The counter is static, so bill numbers keep rising across every test in the run: the first
    // call gives "2026-0001" and the next "2026-0002".
    static int bill = 0;
    return insert(QStringLiteral("TSaleSuccess"),
                  {{QStringLiteral("BillID"), QStringLiteral("2026-%1").arg(++bill, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("PubID"), pubId < 0 ? m_pub : pubId},
                   {QStringLiteral("ResID"), lotId},
                   {QStringLiteral("DvpID"), buyer},
                   {QStringLiteral("SaleType"), buyer < 0 ? 2 : 1},
                   {QStringLiteral("Price"), price},
                   {QStringLiteral("Total"), total}});
}

// Enters `count` bids with OcrOrder and prices 1 to count; the number of bids is what appears in
// column 9 of a lot row.
void TestResultsSummary::addBids(int lotId, int count)
{
    for (int i = 1; i <= count; ++i)
        insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("ResID"), lotId},
                                                 {QStringLiteral("OcrOrder"), i},
                                                 {QStringLiteral("DvpID"), m_buyer},
                                                 {QStringLiteral("Price"), i},
                                                 {QStringLiteral("Total"), i}});
}

// A withdrawn lot (SaleStu 3) must produce the same table as an announcement with no lots at all.
void TestResultsSummary::noLotsGivesHeadingsAndOneEmptyRow_data()
{
    QTest::addColumn<bool>("withdrawnLot");
    QTest::newRow("no lots") << false;
    QTest::newRow("withdrawn lot only") << true;
}

void TestResultsSummary::noLotsGivesHeadingsAndOneEmptyRow()
{
    QFETCH(bool, withdrawnLot);
    if (withdrawnLot)
        addLot(Lot(1).stu(3));
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.title, QStringLiteral("春季拍卖会拍卖成果汇总表"));
    // The table is the headings row plus one blank row, and no total is written when no lot
    // counts.
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.at(0), SummaryHeadings());
    QCOMPARE(t.rows.at(1), blankRow());
    QVERIFY(!t.totalWritten);
}

void TestResultsSummary::lotRowsFollowTheSaleOrder()
{
    // Entered out of order on purpose.
    const int second = addLot(Lot(2).named(QStringLiteral("商铺")).stu(1).quantity(2.5));
    addLot(Lot(1).named(QStringLiteral("土地")));
    addDeal(second, 3, 3, m_buyer);
    addBids(second, 4);

    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(t.rows.at(1).mid(0, 3), (QStringList{QStringLiteral("1"), QStringLiteral("C1"), QStringLiteral("土地")}));
    const QStringList &sold = t.rows.at(2);
    // Columns 0 to 4 are sort, code, name, quantity with four decimals and unit.
    QCOMPARE(sold.mid(0, 5), (QStringList{QStringLiteral("2"), QStringLiteral("C2"), QStringLiteral("商铺"),
                                          QStringLiteral("2.5000"), QStringLiteral("平方米")}));
    // Columns 9 to 11 are the bid count, the result text and the buyer's name.
    QCOMPARE(sold.mid(9, 3), (QStringList{QStringLiteral("4"), QStringLiteral("成交"), QStringLiteral("张三")}));
    QCOMPARE(t.rows.at(3).at(0), QStringLiteral("合计"));
}

void TestResultsSummary::twoOfThreeSoldGiveTheDealRate()
{
    // Lots 1 and 3 sell at 12 (in 万), while lot 2 passes with a zero price and no buyer.
    for (int sort = 1; sort <= 3; ++sort) {
        const int stu = sort == 2 ? 2 : 1;
        const int id = addLot(Lot(sort).stu(stu).startAt(10));
        addDeal(id, stu == 1 ? 12 : 0, stu == 1 ? 12 : 0, stu == 1 ? m_buyer : -1);
    }
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QVERIFY(t.totalWritten);
    QCOMPARE(t.rows.size(), 5);
    const QStringList &total = t.rows.last();
    QCOMPARE(total.at(0), QStringLiteral("合计"));
    // Two of three lots sold is 66.666…%, shown with two decimals.
    QCOMPARE(total.at(2), QStringLiteral("成交率:66.67%"));
    // Column 6 sums the start totals (3 × 10 = 30) and column 8 sums the deal totals (12 + 12 =
    // 24); the passed lot adds 0.
    QCOMPARE(total.at(6), QStringLiteral("30.0000万"));
    QCOMPARE(total.at(8), QStringLiteral("24.0000万"));
    // The passed lot has its result but no buyer.
    QCOMPARE(t.rows.at(2).at(10), QStringLiteral("流拍"));
    QCOMPARE(t.rows.at(2).at(11), QString());
}

void TestResultsSummary::waitingLotHasNoResult()
{
    // The lot has bids but is still waiting (SaleStu 0).
    const int id = addLot(Lot(1).stu(0).startAt(5));
    addBids(id, 2); // bids of a sale that is not closed yet
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    const QStringList &row = t.rows.at(1);
    QCOMPARE(row.at(10), QStringLiteral("待交易"));
    // The bid count stays empty for a waiting lot even though two bids exist.
    QCOMPARE(row.at(9), QString());
    QCOMPARE(row.at(11), QString());
    // The deal money columns of a waiting lot show zero in the lot's unit rather than staying
    // empty.
    QCOMPARE(row.at(7), QStringLiteral("0.0000万"));
    QCOMPARE(row.at(8), QStringLiteral("0.0000万"));
    // With nothing sold the rate is 0.00%.
    QCOMPARE(t.rows.last().at(2), QStringLiteral("成交率:0.00%"));
}

void TestResultsSummary::moneyCellsFollowTheLotsUnitAndPricing_data()
{
    QTest::addColumn<int>("moneyUnit");
    QTest::addColumn<int>("priceStyle");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QStringList>("cells"); // columns 5 to 8
    // Columns 5 to 8 are the start unit price, start total, deal unit price and deal total.
    const auto cells = [](const char *a, const char *b, const char *c, const char *d) {
        return QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(d)};
    };

    // The deal cells 3 and 12 are the Price and Total written by addDeal and do not depend on the
    // pricing style. With start 2.5 and quantity 4 as a unit price, the start total is 2.5 × 4 =
    // 10.
    QTest::newRow("万, unit price: start total is quantity times start")
        << 0 << 1 << 4.0 << cells("2.5000万", "10.0000万", "3.0000万", "12.0000万");
    // As a total price the start is 2.5, and the unit price is 2.5 / 4 = 0.625.
    QTest::newRow("万, total price: start unit price is start over quantity")
        << 0 << 0 << 4.0 << cells("0.6250万", "2.5000万", "3.0000万", "12.0000万");
    // The same numbers in 元: 2.5 becomes 25000.00 and 12 becomes 120000.00.
    QTest::newRow("元, unit price: times 10000 with two decimals")
        << 1 << 1 << 4.0 << cells("25000.00元", "100000.00元", "30000.00元", "120000.00元");
    QTest::newRow("元, total price")
        << 1 << 0 << 4.0 << cells("6250.00元", "25000.00元", "30000.00元", "120000.00元");
    // With a quantity of 0 the start unit price is shown as 0 instead of dividing 2.5 by 0.
    QTest::newRow("total price without quantity has no unit price, not a division by zero")
        << 0 << 0 << 0.0 << cells("0.0000万", "2.5000万", "3.0000万", "12.0000万");
}

void TestResultsSummary::moneyCellsFollowTheLotsUnitAndPricing()
{
    QFETCH(int, moneyUnit);
    QFETCH(int, priceStyle);
    QFETCH(double, qty);
    QFETCH(QStringList, cells);
    const int id = addLot(Lot(1).stu(1).unit(moneyUnit).style(priceStyle).quantity(qty).startAt(2.5));
    addDeal(id, 3, 12, m_buyer);
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.rows.at(1).mid(5, 4), cells);
}

void TestResultsSummary::sumsAreInWanWhenAnyLotIsInWan()
{
    // Both starts are stored in 万 units; only the display of the second lot is in 元 (0.5 →
    // 5000.00元).
    const int wan = addLot(Lot(1).stu(1).unit(0).startAt(2));
    const int yuan = addLot(Lot(2).stu(1).unit(1).startAt(0.5));
    addDeal(wan, 3, 3, m_buyer);
    addDeal(yuan, 0.75, 0.75, m_buyer);
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.rows.at(1).at(8), QStringLiteral("3.0000万"));
    QCOMPARE(t.rows.at(2).at(8), QStringLiteral("7500.00元"));
    QCOMPARE(t.rows.at(2).at(6), QStringLiteral("5000.00元"));
    // Because one lot is in 万, the sums are in 万: starts 2 + 0.5 = 2.5, deals 3 + 0.75 = 3.75.
    QCOMPARE(t.rows.last().at(6), QStringLiteral("2.5000万"));
    QCOMPARE(t.rows.last().at(8), QStringLiteral("3.7500万"));
    QCOMPARE(t.rows.last().at(2), QStringLiteral("成交率:100.00%"));
}

void TestResultsSummary::sumsAreInYuanWhenEveryLotIsInYuan()
{
    // Both lots are in 元, so the sums are too: starts (0.5 + 0.25) × 10000 = 7500.00 and the deal
    // 0.6 × 10000 = 6000.00. One of the two lots sold gives 50.00%.
    const int a = addLot(Lot(1).stu(1).unit(1).startAt(0.5));
    addLot(Lot(2).stu(0).unit(1).startAt(0.25));
    addDeal(a, 0.6, 0.6, m_buyer);
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.rows.last().at(6), QStringLiteral("7500.00元"));
    QCOMPARE(t.rows.last().at(8), QStringLiteral("6000.00元"));
    QCOMPARE(t.rows.last().at(2), QStringLiteral("成交率:50.00%"));
}

void TestResultsSummary::reauctionedLotShowsItsCurrentResult()
{
    const int other = insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                      {QStringLiteral("Name"), QStringLiteral("李四")}});
    // Passed first, then put back on sale and sold.
    const int resold = addLot(Lot(1).stu(1).startAt(1));
    // Two result rows for one lot: the earlier one passed with no buyer, the later one sold to 李四
    // at 2.
    addDeal(resold, 0, 0, -1);
    addDeal(resold, 2, 2, other);
    addBids(resold, 3);
    // Sold first, then put back on sale and still waiting.
    const int waiting = addLot(Lot(2).stu(0).startAt(1));
    // The lot's SaleStu is 0 (waiting), so its result row from an earlier sale must not count.
    addDeal(waiting, 5, 5, m_buyer);

    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    // The row shows the later sale: price and total 2, three bids, 成交 and the buyer 李四.
    QCOMPARE(t.rows.at(1).mid(7, 5), (QStringList{QStringLiteral("2.0000万"), QStringLiteral("2.0000万"),
                                                  QStringLiteral("3"), QStringLiteral("成交"), QStringLiteral("李四")}));
    // The waiting lot shows zero money, no bid count, 待交易 and no buyer, even though a sold result
    // row exists for it.
    QCOMPARE(t.rows.at(2).mid(7, 5), (QStringList{QStringLiteral("0.0000万"), QStringLiteral("0.0000万"), QString(),
                                                  QStringLiteral("待交易"), QString()}));
    // The old deal of the waiting lot is not in the sum.
    QCOMPARE(t.rows.last().at(8), QStringLiteral("2.0000万"));
}

void TestResultsSummary::otherAnnouncementsStayOut()
{
    const int otherPub = insert(QStringLiteral("TPubMain"), {{QStringLiteral("PMHName"), QStringLiteral("秋季")}});
    // A sold lot under the other announcement must not add a row here; the table has only
    // headings, the lot and the total.
    addLot(Lot(1).stu(1), otherPub);
    const int mine = addLot(Lot(1).stu(1).startAt(1));
    // A result row written under another announcement is not this sale's.
    addDeal(mine, 9, 9, m_buyer, otherPub);
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    QCOMPARE(t.rows.size(), 3);
    // A result row with this lot's ResID but another PubID is ignored, so no deal total and no
    // buyer appear.
    QCOMPARE(t.rows.at(1).at(8), QStringLiteral("0.0000万"));
    QCOMPARE(t.rows.at(1).at(11), QString());
}

void TestResultsSummary::failingResultReadStopsWithoutTotal()
{
    addLot(Lot(1).stu(1));
    addLot(Lot(2).stu(1));
    QString why;
    // Renaming the results table makes every read of sale results fail on either engine.
    QVERIFY2(m_dm.exec(QStringLiteral("ALTER TABLE TSaleSuccess RENAME TO TSaleSuccessGone"), {}, &why),
             qPrintable(why));
    const SummaryTable t = ReadyCountData(m_dm, m_pub);
    // When the result read fails no total is written, and the table keeps four rows with blank
    // rows in positions 1 and 3.
    QVERIFY(!t.totalWritten);
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(t.rows.at(1), blankRow());
    QCOMPARE(t.rows.at(3), blankRow());
}

QTEST_GUILESS_MAIN(TestResultsSummary)
#include "tst_db_resultssummary.moc"
