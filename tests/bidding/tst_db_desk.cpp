// The desk without its window: bids and their rows, the three refusals,
// corrections with their audit rows, deals and no-sales with bill numbers and
// fees, re-auction, another desk's changes, and the sale's progress; on both
// engines.
#include "TestDb.h"

#include "app/AuditTrail.h"
#include "app/Clock.h"
#include "app/SysParams.h"
#include "bidding/BidStore.h"
#include "bidding/DeskState.h"
#include "results/ResultsStore.h"
#include "results/SaleStatStore.h"
#include "results/SettleStore.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

// Each test starts in init from the database opened by QUILLON_OPEN_TEST_DB. That database holds
// announcement PM-1, two buyers and paddles 1, 2, 3 and 8 in THP, and the clock is fixed at
// 2026-09-15 10:00. cleanup resets the clock and SysParams, so a setting changed by one test never
// reaches the next.
class TestDbDesk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bidRowsCarryOrderTimesBidderAndAmounts_data();
    void bidRowsCarryOrderTimesBidderAndAmounts();
    void refusalsStoreNothing_data();
    void refusalsStoreNothing();
    void unregisteredPaddleAllowedBySetting();
    void totalPriceLotWithoutQuantityIsRefusedBeforeStoring();
    void correctionsWriteTheirAuditRows();
    void deletingTheOnlyBidGoesBackToTheStart();
    void dealStoresBillFeesStateAndConfirmedPaddle_data();
    void dealStoresBillFeesStateAndConfirmedPaddle();
    void feesAreStoredToTheFen();
    void reserveQuestionOnlyBelowTheReserve();
    void noSaleAndReauctionAddResultRows();
    void soldLotSoldAgainIsBilledAndCountedOnce();
    void dealChecksTheConfirmedPaddle();
    void ladderOfTheOtherBiddingUnitGoesOff();
    void billNumbersRestartEachYear();
    void lotClosedOrDeletedElsewhereIsRefused();
    void secondDeskClosingAtTheSameMoment();
    void progressEstimatesTheFinish();

private:
    int lot(int pmSort, const QString &code, int priceStyle = 0, double qty = 1, int moneyUnit = 0,
            double start = 100, double step = 10, double limit = 0, double fixedFee = 0);
    void registration(int dvpId, int hp, bool allLots, const QList<int> &lots = {});
    int count(const QString &sql, const QVariantList &params = {});
    DeskPeople people() const { return {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                        QStringLiteral("公证处"), QStringLiteral("一号厅")}; }
    QString bid(DeskState &desk, int hp, const QString &price);

    TDM m_dm;
    TestDb m_db;
    // Row IDs set by init; each is -1 until then.
    int m_pub = -1;
    int m_buyer = -1;
    int m_other = -1;
};

void TestDbDesk::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Every test begins from default SysParams and sets only the fields it needs.
    Para() = SysParams{};
    // The bill years, quarters and months checked below follow from this date: 2026, 3季 and 09.
    Clock::setNow(QDateTime(QDate(2026, 9, 15), QTime(10, 0)));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("秋季拍卖会")},
                                                     {QStringLiteral("SaleAddress"), QStringLiteral("一号厅")}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲")}, {QStringLiteral("UserType"), 0}});
    m_other = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("乙")}, {QStringLiteral("UserType"), 0}});
    // Paddle 9 is not in this pool, and the unregistered-paddle test relies on that.
    for (int hp : {1, 2, 3, 8})
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
}

void TestDbDesk::cleanup()
{
    Clock::setNow({});
    Para() = SysParams{};
    m_db.tearDown();
}

// Adds a lot to m_pub with SaleStu 0 and ResType 5, the type the fee tests give their TCastRate
// rows. The defaults are total price (style 0), quantity 1, unit 0 (bid in 万元, as the data rows
// use it), start 100, step 10, no reserve and no fixed fee.
int TestDbDesk::lot(int pmSort, const QString &code, int priceStyle, double qty, int moneyUnit, double start,
                    double step, double limit, double fixedFee)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), pmSort},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), QStringLiteral("拍品") + code},
                                                {QStringLiteral("ResType"), 5},
                                                {QStringLiteral("PriceStyle"), priceStyle},
                                                {QStringLiteral("Qty"), qty},
                                                {QStringLiteral("MoneyUnit"), moneyUnit},
                                                {QStringLiteral("MoneyStart"), start},
                                                {QStringLiteral("MoneyStep"), step},
                                                {QStringLiteral("MoneyLimit"), limit},
                                                {QStringLiteral("ServerCust"), fixedFee},
                                                {QStringLiteral("SaleStu"), 0}});
}

// Registers a buyer's paddle for the announcement. With allLots false, the registration covers
// only the lots listed in TRegisterResDetail.
void TestDbDesk::registration(int dvpId, int hp, bool allLots, const QList<int> &lots)
{
    const int id = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                                 {QStringLiteral("DvpID"), dvpId},
                                                                 {QStringLiteral("HPCode"), hp},
                                                                 {QStringLiteral("AllPP"), allLots ? 1 : 0}});
    for (int l : lots)
        m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), id}, {QStringLiteral("ResID"), l}});
}

// Returns the first column of the first row as an int, or -1 if the query fails or returns no row.
// Several tests pass a plain select rather than count(*) to read one stored value this way.
int TestDbDesk::count(const QString &sql, const QVariantList &params)
{
    auto q = m_dm.select(sql, params);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// Fills both fields and records the bid, returning the desk's refusal message or an empty string.
QString TestDbDesk::bid(DeskState &desk, int hp, const QString &price)
{
    desk.setPaddleText(QString::number(hp));
    desk.setPriceText(price);
    return desk.recordBid(people());
}

void TestDbDesk::bidRowsCarryOrderTimesBidderAndAmounts_data()
{
    QTest::addColumn<int>("priceStyle");
    QTest::addColumn<int>("moneyUnit");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("total");
    // Amounts are stored in 万元, and the price is the total divided by the quantity: 200 over 4
    // gives 50.
    QTest::newRow("total price, 万元") << 0 << 0 << 4.0 << "200" << 50.0 << 200.0;
    // 20000 yuan is 2 万元, and over quantity 4 that gives 0.5.
    QTest::newRow("total price, yuan") << 0 << 1 << 4.0 << "20000" << 0.5 << 2.0;
    // On a unit-price lot the typed amount is the unit price: 100 × 2.5 = 250.
    QTest::newRow("unit price, 万元, quantity 2.5") << 1 << 0 << 2.5 << "100" << 100.0 << 250.0;
    // 5000 yuan is 0.5 万元 per unit, and 0.5 × 3 = 1.5.
    QTest::newRow("unit price, yuan") << 1 << 1 << 3.0 << "5000" << 0.5 << 1.5;
    // Thousands separators are dropped, so the bid is 12500 yuan, which is 1.25 万元.
    QTest::newRow("pasted with separators") << 0 << 1 << 1.0 << "12,500.00" << 1.25 << 1.25;
    // A unit word counts by the lot's bidding unit, never dropped.
    QTest::newRow("万 on a yuan lot") << 0 << 1 << 1.0 << "5万" << 5.0 << 5.0;
    QTest::newRow("元 on a 万元 lot") << 0 << 0 << 1.0 << "80000元" << 8.0 << 8.0;
    // 8 万元 in total over quantity 2 gives a unit price of 4.
    QTest::newRow("万元 on a 万元 lot") << 0 << 0 << 2.0 << "8万元" << 4.0 << 8.0;
}

void TestDbDesk::bidRowsCarryOrderTimesBidderAndAmounts()
{
    QFETCH(int, priceStyle);
    QFETCH(int, moneyUnit);
    QFETCH(double, qty);
    QFETCH(QString, typed);
    QFETCH(double, price);
    QFETCH(double, total);
    const int l = lot(1, QStringLiteral("A1"), priceStyle, qty, moneyUnit, 0.01, 0.01);
    registration(m_buyer, 1, true);
    registration(m_other, 2, false, {l});

    DeskState desk(m_dm);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QStringLiteral("秋季拍卖会")), QString());
    // Paddle 1 is registered for all lots and paddle 2 for this lot only, so both are listed.
    QCOMPARE(desk.registeredPaddles(), (QList<int>{1, 2}));
    QCOMPARE(desk.startLot(people()), QString());
    QCOMPARE(bid(desk, 1, typed), QString());
    QCOMPARE(desk.bids().size(), 1);
    const Bid &b = desk.bids().first();
    // ocrOrder numbers the bids on the lot and jpTimes numbers the bids by the same paddle; both
    // start at 1.
    QCOMPARE(b.ocrOrder, 1);
    QCOMPARE(b.jpTimes, 1);
    QCOMPARE(b.dvpId, m_buyer);
    QVERIFY(qFuzzyCompare(b.price, price));
    QVERIFY(qFuzzyCompare(b.total, total));
    // The price field is cleared once a bid is stored.
    QVERIFY(desk.priceText().isEmpty());

    // The second bid by another paddle, the third by the first paddle again.
    const double step = moneyUnit == 1 ? 10000 : 1;
    QCOMPARE(bid(desk, 2, QString::number(desk.latestPrice() + step, 'f', 4)), QString());
    QCOMPARE(bid(desk, 1, QString::number(desk.latestPrice() + step, 'f', 4)), QString());
    QCOMPARE(desk.bids().size(), 3);
    // bids() lists the newest bid first. at(0) is the third bid, which is paddle 1's second, and
    // at(1) is the only bid by paddle 2.
    QCOMPARE(desk.bids().at(0).ocrOrder, 3);
    QCOMPARE(desk.bids().at(0).jpTimes, 2);
    QCOMPARE(desk.bids().at(1).jpTimes, 1);
    QCOMPARE(desk.bids().at(1).dvpId, m_other);
    // The stored row carries the announcement code, the lot's PMSort, the first of the desk people
    // in ZCR, and 一号厅 in PMAddress.
    auto row = m_dm.select(QStringLiteral("select PubNo, PMSort, ZCR, PMZC, JDR, JDJG, PMAddress from TSaleDetailed where ID=?"),
                           {desk.bids().first().id});
    QVERIFY(row && row->next());
    QCOMPARE(row->value(0).toString(), QStringLiteral("PM-1"));
    QCOMPARE(row->value(1).toInt(), 1);
    QCOMPARE(row->value(2).toString(), QStringLiteral("张三"));
    QCOMPARE(row->value(6).toString(), QStringLiteral("一号厅"));
}

void TestDbDesk::refusalsStoreNothing_data()
{
    QTest::addColumn<QString>("paddle");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    // Paddle 3 is registered only for A2, so on A1 it is refused the same way as an unknown
    // paddle.
    QTest::newRow("registered for another lot only") << "3" << "120" << DeskState::msgNotRegistered();
    QTest::newRow("letters in the paddle") << "1a" << "120" << DeskState::msgNotRegistered();
    // The paddle text must be digits only; letters or inner blanks get the not-registered message.
    QTest::newRow("spaces inside the paddle") << "1 1" << "120" << DeskState::msgNotRegistered();
    // A bid must be strictly above the latest price. A bid equal to 110 is refused, and the
    // message quotes 110.
    QTest::newRow("equal to the latest") << "1" << "110" << DeskState::msgPriceTooLow(110);
    QTest::newRow("below the latest") << "2" << "100" << DeskState::msgPriceTooLow(110);
    QTest::newRow("several points") << "1" << "1.2.3" << DeskState::msgBadPrice();
}

void TestDbDesk::refusalsStoreNothing()
{
    QFETCH(QString, paddle);
    QFETCH(QString, price);
    QFETCH(QString, message);
    const int l1 = lot(1, QStringLiteral("A1"));
    const int l2 = lot(2, QStringLiteral("A2"));
    registration(m_buyer, 1, true);
    registration(m_other, 2, false, {l1});
    registration(m_other, 3, false, {l2});
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    // The first bid may be below the start price.
    QCOMPARE(bid(desk, 1, QStringLiteral("50")), QString());
    QCOMPARE(bid(desk, 2, QStringLiteral("110")), QString());
    desk.setPaddleText(paddle);
    desk.setPriceText(price);
    QCOMPARE(desk.recordBid(people()), message);
    // A refusal leaves the two stored bids and the latest price as they were.
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed")), 2);
    QCOMPARE(desk.latestPrice(), 110.0);
}

void TestDbDesk::unregisteredPaddleAllowedBySetting()
{
    lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    // With jjHPNoReg set, a pool paddle without a registration may bid. Its bid then has no
    // bidder, so dvpId is -1.
    Para().jjHPNoReg = true;
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 8, QStringLiteral("120")), QString());
    QCOMPARE(desk.bids().first().dvpId, -1);
    // Still only paddles of the pool.
    QCOMPARE(bid(desk, 9, QStringLiteral("130")), DeskState::msgNotInPool());
}

void TestDbDesk::totalPriceLotWithoutQuantityIsRefusedBeforeStoring()
{
    // Quantity 0 on a total-price lot, where the unit price is the total divided by the quantity.
    // The bid is refused, no row is written and the latest price stays 0.
    lot(1, QStringLiteral("A1"), 0, 0.0);
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 1, QStringLiteral("120")), BidStore::zeroQuantityText());
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed")), 0);
    QCOMPARE(desk.latestPrice(), 0.0);
}

void TestDbDesk::correctionsWriteTheirAuditRows()
{
    const int l = lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    registration(m_other, 2, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 1, QStringLiteral("110")), QString());
    QCOMPARE(bid(desk, 2, QStringLiteral("120")), QString());
    QCOMPARE(bid(desk, 1, QStringLiteral("130")), QString());

    // The question quotes the newest total, 130 万.
    QCOMPARE(desk.deleteQuestion(), QStringLiteral("您确认删除报价总价为130万的记录吗？"));
    QCOMPARE(desk.deleteNewest(), QString());
    // Deleting the newest bid makes the bid before it, 120, the latest again.
    QCOMPARE(desk.latestPrice(), 120.0);
    QCOMPARE(desk.editNewest(1, 125, 125), QString());
    QCOMPARE(desk.latestPrice(), 125.0);
    // The next price is the latest plus the lot's step, 125 + 10 = 135, shown with four decimals.
    QCOMPARE(desk.nextPriceText(), QStringLiteral("135.0000"));
    desk.setPaddleText(QStringLiteral("2"));
    // updatePaddle moves the newest bid to the paddle now typed, 2.
    QCOMPARE(desk.updatePaddle(), QString());
    QCOMPARE(desk.bids().first().hpCode, 2);
    QCOMPARE(desk.clearBids(), QString());
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed")), 0);
    // The start price is changed with the lot not started (the window offers
    // it only then); the bids are corrected only while it runs here.
    QCOMPARE(desk.changeStartPrice(90), QString());
    QVERIFY(!desk.started());
    QCOMPARE(desk.nextPriceText(), QStringLiteral("100.0000")); // 90 + the increment of 10

    const auto trail = AuditTrail::forLot(m_dm, l);
    QVERIFY(trail);
    QStringList actions;
    for (const AuditTrail::Entry &e : *trail)
        actions << e.action;
    // Each correction writes one audit row, in the order the corrections were made.
    QCOMPARE(actions, (QStringList{QStringLiteral("删除最新报价"), QStringLiteral("修改报价"), QStringLiteral("更新号牌"),
                                   QStringLiteral("清除明细"), QStringLiteral("修改起拍价格")}));
    // The delete row's old value describes the removed bid.
    QCOMPARE(trail->at(0).oldValue, QStringLiteral("号牌1 总价130.0000万元 单价130.0000万元"));
    QCOMPARE(trail->at(4).oldValue, QStringLiteral("100.0000万元"));
    QCOMPARE(trail->at(4).newValue, QStringLiteral("90.0000万元"));
    // The clear row's old value counts the two bids left and their top total, which is 125 after
    // the edit.
    QCOMPARE(trail->at(3).oldValue, QStringLiteral("2条报价 最高总价125.0000万元"));
    QVERIFY(!trail->at(0).userName.isEmpty());
    // The row's time is the clock set in init.
    QCOMPARE(trail->at(0).ocrTime, Clock::now());
}

void TestDbDesk::deletingTheOnlyBidGoesBackToTheStart()
{
    lot(1, QStringLiteral("A1"), 0, 1, 1, 0.5, 0.05); // 5000 yuan, step 500
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    // With setUse2580(false), the plain step is used when the next price is worked out.
    desk.setUse2580(false);
    desk.startLot(people());
    // At the start the field holds the start price, in yuan with two decimals.
    QCOMPARE(desk.priceText(), QStringLiteral("5000.00"));
    QCOMPARE(bid(desk, 1, QStringLiteral("6000")), QString());
    QCOMPARE(desk.deleteNewest(), QString());
    QCOMPARE(desk.latestPrice(), 0.0);
    // With no bid left the latest price is 0, and the next price is start plus step: 5000 + 500 =
    // 5500.
    QCOMPARE(desk.nextPriceText(), QStringLiteral("5500.00"));
    QVERIFY(desk.bids().isEmpty());
}

void TestDbDesk::dealStoresBillFeesStateAndConfirmedPaddle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("fixedFee");
    QTest::addColumn<double>("buyerFee");
    QTest::addColumn<double>("buyerRate");
    // Brackets 0–100 at 3.5 % and 100–∞ at 3 %, a total of 120 万元.
    QTest::newRow("cumulative") << 0 << 0.0 << 41000.0 << 4.1 / 120;
    // One bracket: all 120 万 at the rate of the bracket it falls in, 3 %, which is 3.6 万 or 36000
    // yuan.
    QTest::newRow("one bracket") << 1 << 0.0 << 36000.0 << 0.03;
    // A fixed fee on the lot is charged as it stands, with no rate.
    QTest::newRow("the lot's fixed fee") << 1 << 5000.0 << 5000.0 << 0.0;
}

void TestDbDesk::dealStoresBillFeesStateAndConfirmedPaddle()
{
    QFETCH(int, style);
    QFETCH(double, fixedFee);
    QFETCH(double, buyerFee);
    QFETCH(double, buyerRate);
    // Both brackets carry 0.5 % insurance and 0.1 % other fees, which on 120 万 give the 6000 and
    // 1200 yuan checked below.
    for (auto [lo, hi, rate] : {std::tuple{0, 100, 3.5}, std::tuple{100, 1000000000, 3.0}})
        m_dm.insert(QStringLiteral("TCastRate"), {{QStringLiteral("ResType"), 5}, {QStringLiteral("MarketType"), 0},
                                                  {QStringLiteral("MinMoney"), lo}, {QStringLiteral("MaxMoney"), hi},
                                                  {QStringLiteral("Rate"), rate}, {QStringLiteral("RateZR"), 1.0},
                                                  {QStringLiteral("BXCust"), 0.5}, {QStringLiteral("OtherCust"), 0.1}});
    Para().serverCustStyle = style;
    // defaultTLCust is stored as the deal's TLCust, 200.
    Para().defaultTLCust = 200;
    Para().useCJZS = true;
    const int l = lot(1, QStringLiteral("A1"), 0, 1, 0, 100, 10, 0, fixedFee);
    registration(m_buyer, 1, true);
    registration(m_other, 2, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 2, QStringLiteral("120")), QString());
    QCOMPARE(desk.dealPrecheck(), QString());
    // The lot has no reserve (limit 0), so no question is asked.
    QVERIFY(!desk.reserveQuestion());
    // The clerk corrects the paddle in the confirmation.
    QCOMPARE(desk.finishDeal(1), QString());
    // The bill ID is the clock's year followed by a four-digit sequence number.
    QCOMPARE(desk.lastResult().billId, QStringLiteral("2026-0001"));
    QVERIFY(desk.applauseWanted());
    QVERIFY(!desk.started());
    // After a deal the lot is no longer running and startEnabled is false.
    QVERIFY(!desk.startEnabled());

    auto r = m_dm.select(QStringLiteral("select * from TSaleSuccess where ID=?"), {desk.lastResult().id});
    QVERIFY(r && r->next());
    const QSqlRecord rec = r->record();
    QCOMPARE(rec.value(QStringLiteral("SaleType")).toInt(), 1);
    QCOMPARE(rec.value(QStringLiteral("HpCode")).toInt(), 1);
    QCOMPARE(rec.value(QStringLiteral("DvpID")).toInt(), m_other); // the bid's bidder, as recorded
    QCOMPARE(rec.value(QStringLiteral("Total")).toDouble(), 120.0);
    QCOMPARE(rec.value(QStringLiteral("SaleQuarter")).toString(), QStringLiteral("3季"));
    QCOMPARE(rec.value(QStringLiteral("SaleMonth")).toString(), QStringLiteral("09"));
    QVERIFY(qFuzzyCompare(rec.value(QStringLiteral("DVPCustTotal")).toDouble(), buyerFee));
    // qFuzzyCompare fails whenever one side is 0.0, as the fixed-fee row's rate of 0 is, so 1 is
    // added to both sides.
    QVERIFY(qFuzzyCompare(1 + rec.value(QStringLiteral("DVPCustRate")).toDouble(), 1 + buyerRate));
    QVERIFY(qFuzzyCompare(rec.value(QStringLiteral("BXCust")).toDouble(), 6000.0));
    QVERIFY(qFuzzyCompare(rec.value(QStringLiteral("OtherCust")).toDouble(), 1200.0));
    QCOMPARE(rec.value(QStringLiteral("TLCust")).toDouble(), 200.0);
    // count() returns the first column, which here is the lot's SaleStu, now 1.
    QCOMPARE(count(QStringLiteral("select SaleStu from TRes where ID=?"), {l}), 1);
    // The one bid row's HPCode was stored as 2 and now holds the confirmed paddle 1.
    QCOMPARE(count(QStringLiteral("select HPCode from TSaleDetailed")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail where Action=?"), {QStringLiteral("成交")}), 1);
}

// The brackets charge 0.5 % insurance and 0.1 % other fees: on 123.4567 万元
// that is 6172.835 and 1234.567 yuan, stored as charged (6172.84, 1234.57);
// corrections are stored to the fen as well.
void TestDbDesk::feesAreStoredToTheFen()
{
    m_dm.insert(QStringLiteral("TCastRate"), {{QStringLiteral("ResType"), 5}, {QStringLiteral("MarketType"), 0},
                                              {QStringLiteral("MinMoney"), 0}, {QStringLiteral("MaxMoney"), 1000000000},
                                              {QStringLiteral("Rate"), 3.0}, {QStringLiteral("RateZR"), 1.5},
                                              {QStringLiteral("BXCust"), 0.5}, {QStringLiteral("OtherCust"), 0.1}});
    Para().serverCustStyle = 1;
    lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot(people()), QString());
    QCOMPARE(bid(desk, 1, QStringLiteral("123.4567")), QString());
    QCOMPARE(desk.finishDeal(1), QString());
    const int deal = desk.lastResult().id;
    // Reads one column of the deal's row through scalar; only the literal column names below are
    // passed in.
    const auto stored = [&](const char *column) {
        QVariant v;
        m_dm.scalar(QStringLiteral("select %1 from TSaleSuccess where ID=?").arg(QLatin1String(column)), {deal}, &v);
        return v.toDouble();
    };
    QCOMPARE(stored("BXCust"), 6172.84);
    QCOMPARE(stored("OtherCust"), 1234.57);
    // 123.4567 万 is 1234567 yuan. At 3 % that is 37037.01, and at the RateZR of 1.5 % it is
    // 18518.505.
    QCOMPARE(stored("DVPCustTotal"), 37037.01);
    QCOMPARE(stored("PRVCustTotal"), 18518.51); // 18518.505 half away from zero

    // Corrections are rounded to the fen as well: 100.005 becomes 100.01.
    QVERIFY(SettleStore::setBuyerCommission(m_dm, deal, 100.005).ok);
    QCOMPARE(stored("DVPCustTotal"), 100.01);
    SettleStore::ConsignorFees f;
    f.commission = 0.125;
    f.insurance = 1.004;
    QVERIFY(SettleStore::setConsignorFees(m_dm, deal, f).ok);
    // 0.125 becomes 0.13, and 1.004 becomes 1.0.
    QCOMPARE(stored("PRVCustTotal"), 0.13);
    QCOMPARE(stored("BXCust"), 1.0);
    ResultsStore::Amounts a;
    a.total = 123.4567;
    a.buyerFee = 2.345;
    a.other = 7.777;
    QVERIFY(ResultsStore::saveAmounts(m_dm, deal, a).ok);
    // saveAmounts rounds too: 2.345 becomes 2.35 and 7.777 becomes 7.78.
    QCOMPARE(stored("DVPCustTotal"), 2.35);
    QCOMPARE(stored("OtherCust"), 7.78);
}

void TestDbDesk::reserveQuestionOnlyBelowTheReserve()
{
    lot(1, QStringLiteral("A1"), 0, 1, 0, 100, 10, 150);
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 1, QStringLiteral("149.9999")), QString());
    // At 0.0001 below the reserve the desk asks, quoting the reserve of 150 with five decimals.
    QCOMPARE(desk.reserveQuestion().value_or(QString()),
             QStringLiteral("最高报价未达到设定的保留成交价：150.00000万\n是否继续确认成交？"));
    QCOMPARE(bid(desk, 1, QStringLiteral("150")), QString());
    // A bid equal to the reserve raises no question.
    QVERIFY(!desk.reserveQuestion());
}

void TestDbDesk::noSaleAndReauctionAddResultRows()
{
    Para().defaultTLCust = 300;
    const int l = lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    // Before any bid, only a no-sale can close the lot.
    QVERIFY(desk.noSaleEnabled());
    QVERIFY(!desk.dealEnabled());
    QCOMPARE(bid(desk, 1, QStringLiteral("110")), QString());
    QCOMPARE(desk.finishNoSale(), QString());
    auto r = m_dm.select(QStringLiteral("select SaleType, Price, Total, DvpID, TLCust, DvpName, BillID from TSaleSuccess"));
    QVERIFY(r && r->next());
    // The no-sale row has SaleType 2, a zero total, no bidder (-1), the default TLCust and a
    // single blank as DvpName.
    QCOMPARE(r->value(0).toInt(), 2);
    QCOMPARE(r->value(2).toDouble(), 0.0);
    QCOMPARE(r->value(3).toInt(), -1);
    QCOMPARE(r->value(4).toDouble(), 300.0);
    QCOMPARE(r->value(5).toString(), QStringLiteral(" "));
    // The lot's SaleStu of 2 matches the no-sale.
    QCOMPARE(desk.lots().first().saleStu, 2);
    QCOMPARE(desk.startCaption(), QStringLiteral("已交易完成"));

    // Back on sale: the old bids stay and the lot sells this time.
    QVERIFY(desk.canReauction());
    QCOMPARE(desk.reauctionQuestion(), QStringLiteral("您确认选定的拍品：拍品A1 要重新拍卖吗"));
    QCOMPARE(desk.reauction(), QString());
    QCOMPARE(desk.startCaption(), QStringLiteral("启动交易"));
    // The old bid still counts as the latest price, 110.
    QCOMPARE(desk.latestPrice(), 110.0);
    // The next price goes on from the old bids, not from the start price.
    QCOMPARE(desk.nextPriceText(), QStringLiteral("120.0000"));
    desk.startLot(people());
    QCOMPARE(desk.priceText(), QStringLiteral("120.0000"));
    QCOMPARE(bid(desk, 1, QStringLiteral("120")), QString());
    QCOMPARE(desk.finishDeal(1), QString());
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess where ResID=?"), {l}), 2);
    // The bill sequence runs on past the no-sale's row, so the deal takes 0002.
    QCOMPARE(desk.lastResult().billId, QStringLiteral("2026-0002"));
    // The lot ends with exactly three audit rows.
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail where ResID=?"), {l}), 3);
}

void TestDbDesk::soldLotSoldAgainIsBilledAndCountedOnce()
{
    const int l = lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    registration(m_other, 2, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot(people()), QString());
    QCOMPARE(bid(desk, 1, QStringLiteral("110")), QString());
    QCOMPARE(desk.finishDeal(1), QString());
    const QString firstBill = desk.lastResult().billId;

    // Sold again to the other paddle: the first deal is given up in the
    // re-auction's own step, with its audit row; the lot keeps both rows.
    QCOMPARE(desk.reauction(), QString());
    // count() reads the first column here: the first deal's row now has SaleType 3 and is kept,
    // not deleted.
    QCOMPARE(count(QStringLiteral("select SaleType from TSaleSuccess where BillID=?"), {firstBill}), 3);
    QCOMPARE(desk.startLot(people()), QString());
    QCOMPARE(bid(desk, 2, QStringLiteral("130")), QString());
    QCOMPARE(desk.finishDeal(2), QString());
    // The lot keeps both rows, but only the new one is a deal.
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess where ResID=?"), {l}), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess where ResID=? and SaleType=1"), {l}), 1);
    const auto trail = AuditTrail::forLot(m_dm, l);
    QVERIFY(trail);
    QStringList actions;
    for (const AuditTrail::Entry &e : *trail)
        actions << e.action;
    QVERIFY2(actions.contains(QStringLiteral("放弃成交")), qPrintable(actions.join(QLatin1Char(','))));

    // The first buyer owes nothing for the lot, the second once; the
    // statistics count one deal of 130.
    const auto first = SettleStore::readDeals(m_dm, SettleStore::Buyer, m_pub, 1);
    const auto second = SettleStore::readDeals(m_dm, SettleStore::Buyer, m_pub, 2);
    QVERIFY(first && second);
    // readDeals is asked per paddle, and paddle 1, whose deal was given up, has none.
    QCOMPARE(first->size(), 0);
    QCOMPARE(second->size(), 1);
    const SaleStat::Result stat = SaleStat::compute(m_dm, SaleStat::Year, SaleStat::NoLevel);
    QVERIFY2(stat.ok, qPrintable(stat.error));
    // One row for the year with one lot of 130 万; the given-up deal of 110 is not counted.
    QCOMPARE(stat.rows.size(), 1);
    QCOMPARE(stat.rows.first().value(QStringLiteral("宗数")).toInt(), 1);
    QCOMPARE(stat.rows.first().value(QStringLiteral("成交总金额_万")).toDouble(), 130.0);

    // A lot that was passed goes back without touching any result.
    const int passed = lot(2, QStringLiteral("A2"));
    // reloadLots picks up the lot inserted after the announcement was chosen, and nextLot moves to
    // it.
    QCOMPARE(desk.reloadLots(), QString());
    QVERIFY(desk.nextLot());
    QCOMPARE(desk.startLot(people()), QString());
    QCOMPARE(desk.finishNoSale(), QString());
    QCOMPARE(desk.reauction(), QString());
    // count() again reads SaleType: the passed lot's row is still 2.
    QCOMPARE(count(QStringLiteral("select SaleType from TSaleSuccess where ResID=?"), {passed}), 2);
}

void TestDbDesk::dealChecksTheConfirmedPaddle()
{
    lot(1, QStringLiteral("A1"));
    registration(m_buyer, 2, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot(people()), QString());
    // A refused paddle 9 stays in the field; the bid stands for paddle 2.
    QCOMPARE(bid(desk, 9, QStringLiteral("110")), DeskState::msgNotRegistered());
    QCOMPARE(bid(desk, 2, QStringLiteral("110")), QString());
    desk.setPaddleText(QStringLiteral("9"));
    // dealPaddleCheck checks the paddle it is given, not the 9 left in the field.
    QCOMPARE(desk.dealPaddleCheck(2), QString());
    QCOMPARE(desk.dealPaddleCheck(9), DeskState::msgNotRegistered());
    QCOMPARE(desk.finishDeal(2), QString());
}

void TestDbDesk::ladderOfTheOtherBiddingUnitGoesOff()
{
    // A ladder template named 元阶梯 with a single range, JTStyle 1 and step 500.
    const int tpl = m_dm.insert(QStringLiteral("TDTJJJTMain"), {{QStringLiteral("JTName"), QStringLiteral("元阶梯")}});
    m_dm.insert(QStringLiteral("TDTJJJT"), {{QStringLiteral("MainID"), tpl},
                                            {QStringLiteral("MinMoney"), 0},
                                            {QStringLiteral("MaxMoney"), 1000000000},
                                            {QStringLiteral("JTStyle"), 1},
                                            {QStringLiteral("JTStep"), 500}});
    lot(1, QStringLiteral("A1"), 0, 1, 1, 1, 0.05); // bid in yuan
    lot(2, QStringLiteral("A2"), 0, 1, 1, 1, 0.05); // bid in yuan
    lot(3, QStringLiteral("A3"), 0, 1, 0, 100, 10); // bid in 万元
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    // chooseLadder(1) is called while the yuan lot A1 is current.
    desk.chooseLadder(1);
    QVERIFY(desk.ladderOn());
    // The next lot in the same unit keeps it.
    QVERIFY(desk.nextLot());
    QVERIFY(desk.ladderOn());
    QCOMPARE(desk.ladderChoice(), 1);
    // A lot bid in 万元: off, and the desk says so.
    QVERIFY(desk.nextLot());
    QVERIFY(!desk.ladderOn());
    // On the 万元 lot the ladder is off, the choice is 0 and statusText names the template.
    QCOMPARE(desk.ladderChoice(), 0);
    QVERIFY2(desk.statusText().contains(QStringLiteral("元阶梯")), qPrintable(desk.statusText()));
    QCOMPARE(desk.startLot(people()), QString());
    desk.setPriceText(QStringLiteral("100"));
    desk.plus();
    QCOMPARE(desk.priceText(), QStringLiteral("120.0000")); // 2580, not 100 + 500
}

void TestDbDesk::billNumbersRestartEachYear()
{
    lot(1, QStringLiteral("A1"));
    lot(2, QStringLiteral("A2"));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    // In the last second of 2026 the first no-sale takes 2026-0001.
    Clock::setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    desk.startLot(people());
    QCOMPARE(desk.finishNoSale(), QString());
    QCOMPARE(desk.lastResult().billId, QStringLiteral("2026-0001"));
    QVERIFY(desk.nextLot());
    // One second into 2027 the sequence starts again at 0001, despite the 2026 row.
    Clock::setNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    desk.startLot(people());
    QCOMPARE(desk.finishNoSale(), QString());
    QCOMPARE(desk.lastResult().billId, QStringLiteral("2027-0001"));
    // Only the January row falls in 1季.
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess where SaleQuarter=?"), {QStringLiteral("1季")}), 1);
}

void TestDbDesk::lotClosedOrDeletedElsewhereIsRefused()
{
    const int l = lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 1, QStringLiteral("110")), QString());
    // Another desk closes the lot: no further bid, no second result.
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set SaleStu=1 where ID=?"), {l}));
    // After the direct update, both the bid and the deal are refused with lotGoneText.
    QCOMPARE(bid(desk, 1, QStringLiteral("120")), BidStore::lotGoneText());
    QCOMPARE(desk.finishDeal(1), BidStore::lotGoneText());
    // Deleted altogether.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TRes where ID=?"), {l}));
    QCOMPARE(desk.finishNoSale(), BidStore::lotGoneText());
    // The refused calls write nothing: no result, no audit row, and only the bid made before the
    // lot was closed.
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail")), 0);
}

void TestDbDesk::secondDeskClosingAtTheSameMoment()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite lets one desk write at a time; the race needs two server sessions");
    lot(1, QStringLiteral("A1"));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    desk.startLot(people());
    QCOMPARE(bid(desk, 1, QStringLiteral("110")), QString());

    // The other desk stores bill 2026-0001 in an open transaction: this desk
    // reads the same highest number, waits on the index entry, is refused,
    // and takes the next number.
    const DbConfig config = m_db.config();
    // stage is 0 while the other thread sets up, 1 once its insert is done with the transaction
    // still open, 2 after the commit, and -1 on any failure. Both 1 and -1 end the wait loop
    // below.
    std::atomic<int> stage{0};
    QString otherError;
    std::thread other([&] {
        const QString name = QStringLiteral("otherDesk");
        {
            QSqlDatabase db = config.addConnection(name);
            QSqlQuery q(db);
            const bool ok = db.open() && config.selectSchema(db, &otherError) && db.transaction()
                            && q.prepare(QStringLiteral("insert into TSaleSuccess (BillID, PubID, ResID, SaleType) values (?, ?, -1, 2)"));
            if (ok) {
                q.addBindValue(QStringLiteral("2026-0001"));
                q.addBindValue(m_pub);
            }
            if (!ok || !q.exec()) {
                otherError += q.lastError().text() + db.lastError().text();
                stage = -1;
            } else {
                stage = 1;
                // The transaction stays open for 400 ms, long enough for finishDeal to run into
                // the held bill number.
                QThread::msleep(400);
                db.commit();
                stage = 2;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Polls until the other thread reports that it is ready or has failed.
    while (stage == 0)
        QThread::msleep(5);
    const bool otherReady = stage == 1;
    // finishDeal runs only if the other insert is in place; otherwise msg stays empty and QVERIFY2
    // reports otherError.
    const QString msg = otherReady ? desk.finishDeal(1) : QString();
    // The thread is joined before any check, because QVERIFY returns from the function and
    // destroying a still-joinable std::thread calls std::terminate.
    other.join();
    QVERIFY2(otherReady, qPrintable(otherError));
    QCOMPARE(msg, QString());
    QCOMPARE(desk.lastResult().billId, QStringLiteral("2026-0002"));
    // Two distinct bills: 0001 from the other connection and 0002 from this desk.
    QCOMPARE(count(QStringLiteral("select count(distinct BillID) from TSaleSuccess")), 2);
    // The other connection's raw insert writes no audit row, so the one row is this desk's deal.
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail")), 1);
}

void TestDbDesk::progressEstimatesTheFinish()
{
    for (int i = 1; i <= 5; ++i)
        lot(i, QStringLiteral("A%1").arg(i));
    registration(m_buyer, 1, true);
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QDateTime t(QDate(2026, 9, 15), QTime(10, 0));
    // Lots close 120 s apart, at 10:00, 10:02 and 10:04.
    for (int i = 0; i < 3; ++i) {
        Clock::setNow(t.addSecs(120 * i));
        desk.selectLot(i);
        desk.startLot(people());
        QCOMPARE(desk.finishNoSale(), QString());
    }
    // Progress is asked for at 10:04, the time of the third close.
    const auto p = desk.progress(t.addSecs(240));
    QVERIFY(p);
    QCOMPARE(p->closed, 3);
    QCOMPARE(p->total, 5);
    // Two minutes a lot, two lots to go.
    QCOMPARE(p->estimatedFinish.value_or(QDateTime()), t.addSecs(240 + 240));
}

// QTEST_MAIN creates the application object and runs every private slot in the order they are
// declared.
QTEST_MAIN(TestDbDesk)
#include "tst_db_desk.moc"
