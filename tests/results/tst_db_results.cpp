// The deal results register on a real database: the filters of the query,
// giving a deal up and restoring it with its lot and audit rows, and the
// check-and-correct store.
#include "TestDb.h"

#include "app/AuditTrail.h"
#include "app/Clock.h"
#include "app/SysParams.h"
#include "results/ResultsStore.h"

#include <QtTest>

// Runs against one database opened for the whole class: initTestCase writes four lots and their
// results, and the later slots add their own lots and deals beside them. Slots run in declaration
// order, so filters runs before the slots that add deals on 8 May, which would otherwise show up
// in its results.
class TestDbResults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void filters_data();
    void filters();
    void giveUpAndRestoreMoveTheLot();
    void restoreRefusedAfterReauction();
    void restoreStopsWhenLaterResultsCannotBeRead();
    void giveUpOfANoSaleChangesNothing();
    void correctedAmounts_data();
    void correctedAmounts();
    void computedFeesFollowTheSchedule();

private:
    // Inserts a lot (TRes row) under the test publication and returns its new ID, or what insert
    // returns on failure.
    int lot(const QString &code, const QString &name, int type, int state);
    // Writes a result row for lot resId with the next bill number and returns its ID; total and
    // qty default to 100 and 10.
    int result(int resId, int saleType, const QDateTime &when, int buyer, double total = 100, double qty = 10);
    // Runs the query ResultsStore builds for f and returns the matched IDs in the order the query
    // yields them.
    QList<int> ids(const ResultsStore::Filter &f);

    // Database access shared by every helper and test; QUILLON_OPEN_TEST_DB opens it in
    // initTestCase, together with m_db, which cleanupTestCase tears down.
    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
    int m_zhang = -1;
    int m_li = -1;
    // Fixture name (land, house, shop, car) to result ID, so data rows can name the rows they
    // expect instead of numbers.
    QHash<QString, int> m_rows;
    // Last bill number used; result() increments it before formatting, so the first deal is
    // 2026-0001, the second 2026-0002, and so on.
    int m_bills = 0;
};

// Builds the fixture around 8 May. Land and house are SaleType 1 deals that day, shop is a
// SaleType 2 row early the next day with buyer -1, and car is a SaleType 3 row the evening before.
// Lot types 0, 3, 4 and 10 and buyers Zhang (code ZSGS) and Li (code LS) give each filter
// something to tell apart.
void TestDbResults::initTestCase()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-05")}});
    m_zhang = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三公司")},
                                                   {QStringLiteral("Code"), QStringLiteral("ZSGS")}});
    m_li = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("李四")},
                                                {QStringLiteral("Code"), QStringLiteral("LS")}});
    const QDate day(2026, 5, 8);
    const int land = lot(QStringLiteral("JC-001"), QStringLiteral("江北地块"), 0, 1);
    const int house = lot(QStringLiteral("JC-002"), QStringLiteral("滨江住宅"), 3, 1);
    const int shop = lot(QStringLiteral("JC-003"), QStringLiteral("江北商铺"), 4, 2);
    const int car = lot(QStringLiteral("JC-004"), QStringLiteral("公务车"), 10, 0);
    m_rows[QStringLiteral("land")] = result(land, 1, QDateTime(day, QTime(9, 0)), m_zhang);
    // 23:59:59 on 8 May and 00:00 on 9 May fall on either side of the day's end, so a one-day
    // filter on 8 May takes house but not shop.
    m_rows[QStringLiteral("house")] = result(house, 1, QDateTime(day, QTime(23, 59, 59)), m_li);
    m_rows[QStringLiteral("shop")] = result(shop, 2, QDateTime(day.addDays(1), QTime(0, 0)), -1);
    m_rows[QStringLiteral("car")] = result(car, 3, QDateTime(day.addDays(-1), QTime(18, 0)), m_zhang);
}

void TestDbResults::cleanupTestCase()
{
    // Resets the global parameters that computedFeesFollowTheSchedule changes, before the database
    // goes away.
    Para() = SysParams();
    m_db.tearDown();
}

// state goes to SaleStu; the tests read it back as 1 for a sold lot and 0 after a give-up.
int TestDbResults::lot(const QString &code, const QString &name, int type, int state)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), name},
                                                {QStringLiteral("ResType"), type},
                                                {QStringLiteral("SaleStu"), state}});
}

int TestDbResults::result(int resId, int saleType, const QDateTime &when, int buyer, double total, double qty)
{
    // ResCode and ResType are copied from the lot, so the result row carries the same code and
    // type the filters search on.
    const QString code = m_dm.GetDataBySQL(QStringLiteral("Select ResCode from TRes where ID=?"), {resId});
    const int type = m_dm.GetDataBySQL(QStringLiteral("Select ResType from TRes where ID=?"), {resId}).toInt();
    // Deal numbers are unique.
    const QString bill = QStringLiteral("2026-%1").arg(++m_bills, 4, 10, QLatin1Char('0'));
    // Price is total over quantity, e.g. 100 over 10 gives 10; with quantity 0 the price is the
    // total itself, which avoids a division by zero.
    const int id = m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), bill},
                                                        {QStringLiteral("PubID"), m_pub},
                                                        {QStringLiteral("ResID"), resId},
                                                        {QStringLiteral("ResCode"), code},
                                                        {QStringLiteral("ResTYpe"), type},
                                                        {QStringLiteral("SaleType"), saleType},
                                                        {QStringLiteral("DvpID"), buyer},
                                                        {QStringLiteral("Qty"), qty},
                                                        {QStringLiteral("Total"), total},
                                                        {QStringLiteral("Price"), qty > 0 ? total / qty : total},
                                                        {QStringLiteral("OcrTime"), when}});
    // Later tests rely on the returned ID, so a failed insert stops the whole run with the
    // database's error text.
    if (id <= 0)
        qFatal("result row not written: %s", qPrintable(m_dm.lastError()));
    return id;
}

QList<int> TestDbResults::ids(const ResultsStore::Filter &f)
{
    const auto q = ResultsStore::listQuery(f);
    auto rows = m_dm.select(q.sql, q.params);
    // A failed query gives {-1}, which no expected list contains, so the comparison fails instead
    // of matching an empty expectation.
    if (!rows)
        return {-1};
    QList<int> out;
    while (rows->next())
        out << rows->value(QStringLiteral("ID")).toInt();
    return out;
}

void TestDbResults::filters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("bidder");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expected");  // newest first
    const QDate day(2026, 5, 8);
    const int all = ResultsStore::AllResults;
    // Rows with type 14 expect lots of types 0, 3, 4 and 10 alike, so it narrows nothing here.
    // Result values 0, 1 and 2 pick SaleType 1, 2 and 3 rows respectively, and AllResults picks
    // any of them.
    QTest::newRow("one day, whole") << day << day << 14 << QString() << QString() << all
                                    << QStringList{QStringLiteral("house"), QStringLiteral("land")};
    QTest::newRow("three days") << day.addDays(-1) << day.addDays(1) << 14 << QString() << QString() << all
                                << QStringList{QStringLiteral("car"), QStringLiteral("shop"), QStringLiteral("house"),
                                               QStringLiteral("land")};
    QTest::newRow("lot type") << day.addDays(-1) << day.addDays(1) << 3 << QString() << QString() << all
                              << QStringList{QStringLiteral("house")};
    QTest::newRow("result: no sale") << day.addDays(-1) << day.addDays(1) << 14 << QString() << QString() << 1
                                     << QStringList{QStringLiteral("shop")};
    QTest::newRow("result: given up") << day.addDays(-1) << day.addDays(1) << 14 << QString() << QString() << 2
                                      << QStringList{QStringLiteral("car")};
    // Lower-case jc-002 still finds JC-002, so lot text is matched without regard to case.
    QTest::newRow("lot by code") << day.addDays(-1) << day.addDays(1) << 14 << QStringLiteral("jc-002") << QString()
                                 << all << QStringList{QStringLiteral("house")};
    // "江北" names the land and the shop; the deal filter keeps only the land.
    QTest::newRow("lot by name narrows") << day.addDays(-1) << day.addDays(1) << 14 << QStringLiteral("江北")
                                         << QString() << 0 << QStringList{QStringLiteral("land")};
    QTest::newRow("lot by name, day") << day.addDays(1) << day.addDays(1) << 14 << QStringLiteral("江北") << QString()
                                      << all << QStringList{QStringLiteral("shop")};
    QTest::newRow("bidder by name") << day.addDays(-1) << day.addDays(1) << 14 << QString() << QStringLiteral("张三")
                                    << all << QStringList{QStringLiteral("car"), QStringLiteral("land")};
    QTest::newRow("bidder by code") << day.addDays(-1) << day.addDays(1) << 14 << QString() << QStringLiteral("ls")
                                    << all << QStringList{QStringLiteral("house")};
    // JC-00 is part of every fixture code and 张三 matches both land and car; result 0 then drops
    // car, a SaleType 3 row.
    QTest::newRow("bidder and lot") << day.addDays(-1) << day.addDays(1) << 14 << QStringLiteral("JC-00")
                                    << QStringLiteral("张三") << 0 << QStringList{QStringLiteral("land")};
    // A % is matched as itself: no lot code or name in the fixture holds one, so nothing comes
    // back.
    QTest::newRow("pattern characters are text") << day.addDays(-1) << day.addDays(1) << 14 << QStringLiteral("%")
                                                 << QString() << all << QStringList{};
    // The quote and comment marks stay plain text: they match no bidder and widen the query in no
    // way.
    QTest::newRow("quote in the text") << day.addDays(-1) << day.addDays(1) << 14 << QString()
                                       << QStringLiteral("' or 1=1 --") << all << QStringList{};
}

void TestDbResults::filters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, type);
    QFETCH(QString, lot);
    QFETCH(QString, bidder);
    QFETCH(int, result);
    QFETCH(QStringList, expected);
    ResultsStore::Filter f;
    f.from = from;
    f.to = to;
    f.resType = type;
    f.lotText = lot;
    f.bidderText = bidder;
    f.result = result;
    // Each expected name is turned into its fixture row ID through m_rows.
    QList<int> want;
    for (const QString &name : expected)
        want << m_rows.value(name);
    // Newest first is by ID; the fixture inserted in this order.
    std::sort(want.begin(), want.end(), std::greater<int>());
    QCOMPARE(ids(f), want);
}

// Giving up sets the deal to SaleType 3 and the lot to SaleStu 0; restoring puts back 1 and 1.
// Each step writes one audit row for the lot, read back oldest first, with the restore's new value
// naming the deal state.
void TestDbResults::giveUpAndRestoreMoveTheLot()
{
    const int resId = lot(QStringLiteral("JC-010"), QStringLiteral("南岸地块"), 0, 1);
    const int deal = result(resId, 1, QDateTime(QDate(2026, 5, 8), QTime(10, 0)), m_zhang);
    // Reads both columns as one string, SaleType/SaleStu, so each step is checked with a single
    // comparison.
    auto state = [&] {
        return QStringLiteral("%1/%2").arg(
            m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {deal}),
            m_dm.GetDataBySQL(QStringLiteral("Select SaleStu from TRes where ID=?"), {resId}));
    };
    QVERIFY(ResultsStore::giveUp(m_dm, deal).ok);
    QCOMPARE(state(), QStringLiteral("3/0"));
    // Giving up twice is refused: the row is no longer a deal.
    QVERIFY(!ResultsStore::giveUp(m_dm, deal).ok);
    QVERIFY(ResultsStore::restore(m_dm, deal).ok);
    QCOMPARE(state(), QStringLiteral("1/1"));
    const auto trail = AuditTrail::forLot(m_dm, resId);
    QVERIFY(trail);
    QCOMPARE(trail->size(), 2);
    QCOMPARE(trail->at(0).action, QStringLiteral("放弃成交"));
    QCOMPARE(trail->at(1).action, QStringLiteral("恢复成交"));
    QVERIFY(trail->at(1).newValue.contains(QStringLiteral("成交")));

    // A deal that is gone.
    const auto gone = ResultsStore::giveUp(m_dm, 999999);
    // An ID with no row fails with the same general update message a failed write gives.
    QVERIFY(!gone.ok);
    QCOMPARE(gone.message, QStringLiteral("更新数据发生错误，更新失败！"));
}

// Once the lot has sold again after a give-up, restoring the first deal is refused and changes
// nothing: the first stays SaleType 3, and the lot keeps just the one new SaleType 1 deal.
void TestDbResults::restoreRefusedAfterReauction()
{
    const int resId = lot(QStringLiteral("JC-011"), QStringLiteral("北岸地块"), 0, 1);
    const int first = result(resId, 1, QDateTime(QDate(2026, 5, 8), QTime(10, 0)), m_zhang);
    QVERIFY(ResultsStore::giveUp(m_dm, first).ok);
    // Sold again to someone else.
    QVERIFY(m_dm.exec(QStringLiteral("Update TRes Set SaleStu=1 where ID=?"), {resId}));
    result(resId, 1, QDateTime(QDate(2026, 5, 8), QTime(15, 0)), m_li);
    const auto r = ResultsStore::restore(m_dm, first);
    QVERIFY(!r.ok);
    QVERIFY(r.message.contains(QStringLiteral("再次拍卖")));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {first}),
             QStringLiteral("3"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TSaleSuccess where ResID=? and SaleType=1"), {resId}),
             QStringLiteral("1"));
}

// Restore must read other results to decide whether the lot was sold again; when that read fails,
// it stops and leaves the given-up deal and its lot untouched.
void TestDbResults::restoreStopsWhenLaterResultsCannotBeRead()
{
    const int resId = lot(QStringLiteral("JC-012"), QStringLiteral("东岸地块"), 0, 1);
    const int first = result(resId, 1, QDateTime(QDate(2026, 5, 8), QTime(10, 0)), m_zhang);
    QVERIFY(ResultsStore::giveUp(m_dm, first).ok);
    // A deal on another lot gives the view a row whose ResID fails when read.
    result(lot(QStringLiteral("JC-013"), QStringLiteral("西岸地块"), 0, 1), 1, QDateTime(QDate(2026, 5, 9), QTime(9, 0)),
           m_li);
    // The given-up deal itself still reads; the lot of any other result does
    // not, so whether the lot sold again meanwhile cannot be told.
    const QString broken = m_dm.isPostgres() ? QStringLiteral("1 / (ID - ID)")           // division by zero
                                             : QStringLiteral("abs(-9223372036854775807 - 1 + ID - ID)"); // integer overflow
    // Renaming frees the table's name for a view that shows the given-up row's ResID as stored.
    // Every other row's ResID is an expression that fails: a division by zero, or the abs of the
    // smallest 64-bit integer, which overflows.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TSaleSuccess RENAME TO TSaleSuccessX")));
    QVERIFY(m_dm.exec(QStringLiteral("CREATE VIEW TSaleSuccess AS SELECT ID, SaleType, PubID, BillID, "
                                     "CASE WHEN ID = %1 THEN ResID ELSE %2 END AS ResID FROM TSaleSuccessX")
                          .arg(first)
                          .arg(broken)));
    // Restore shows the user the general message and keeps the database's own error text in error,
    // which the next check looks for.
    const auto r = ResultsStore::restore(m_dm, first);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("更新数据发生错误，更新失败！"));
    QVERIFY2(r.error.contains(m_dm.isPostgres() ? QStringLiteral("division by zero") : QStringLiteral("overflow")),
             qPrintable(r.error));
    // The view must be dropped before the table can take its name back; later slots use the real
    // table.
    QVERIFY(m_dm.exec(QStringLiteral("DROP VIEW TSaleSuccess")));
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TSaleSuccessX RENAME TO TSaleSuccess")));
    // Nothing was restored.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {first}),
             QStringLiteral("3"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleStu from TRes where ID=?"), {resId}), QStringLiteral("0"));
}

// Shop is a SaleType 2 row, so both give-up and restore are refused for it and its SaleType stays
// 2.
void TestDbResults::giveUpOfANoSaleChangesNothing()
{
    const int shop = m_rows.value(QStringLiteral("shop"));
    QVERIFY(!ResultsStore::giveUp(m_dm, shop).ok);
    QVERIFY(!ResultsStore::restore(m_dm, shop).ok);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select SaleType from TSaleSuccess where ID=?"), {shop}),
             QStringLiteral("2"));
}

void TestDbResults::correctedAmounts_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::newRow("quantity 4") << 4.0 << 30.0;
    QTest::newRow("quantity 0: the price is the total") << 0.0 << 120.0;
}

// Each data row writes a new JC-020 lot with its own deal, so that lot's audit trail holds only
// this save.
void TestDbResults::correctedAmounts()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    const int resId = lot(QStringLiteral("JC-020"), QStringLiteral("仓库"), 8, 1);
    const int deal = result(resId, 1, QDateTime(QDate(2026, 5, 8), QTime(10, 0)), m_zhang, 100, qty);
    // Values in order: total, buyer fee, consignor fee, insurance, catalogue and other, as the
    // checks below read them back.
    const ResultsStore::Amounts a{120, 3600, 1200.5, 10, 200, 30};
    QVERIFY(ResultsStore::saveAmounts(m_dm, deal, a).ok);
    const auto back = ResultsStore::readAmounts(m_dm, deal);
    QVERIFY(back);
    QCOMPARE(back->amounts.total, 120.0);
    QCOMPARE(back->amounts.buyerFee, 3600.0);
    QCOMPARE(back->amounts.consignorFee, 1200.5);
    QCOMPARE(back->amounts.insurance, 10.0);
    QCOMPARE(back->amounts.catalogue, 200.0);
    QCOMPARE(back->amounts.other, 30.0);
    // Saving recomputes Price from the new total: 120 over 4 gives 30, replacing the 25 the deal
    // was written with. With quantity 0 the price is the total, 120.
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Price from TSaleSuccess where ID=?"), {deal}), price);
    const auto trail = AuditTrail::forLot(m_dm, resId);
    QVERIFY(trail && trail->size() == 1);
    QCOMPARE(trail->at(0).action, QStringLiteral("核对校正"));
    // The old and new values give the total to four decimals in 万: 100.0000 before the save,
    // 120.0000 after.
    QVERIFY(trail->at(0).oldValue.contains(QStringLiteral("总价100.0000万")));
    QVERIFY(trail->at(0).newValue.contains(QStringLiteral("总价120.0000万")));
    // A deal ID with no row cannot be saved.
    QVERIFY(!ResultsStore::saveAmounts(m_dm, 999999, a).ok);
}

// A total of 100 万元 is 1,000,000 yuan; 2 %, 1 % and 0.1 % of it give the 20000, 10000 and 1000
// checked below.
void TestDbResults::computedFeesFollowTheSchedule()
{
    // One bracket for type 8: 2 % buyer, 1 % consignor, 0.1 % insurance.
    QVERIFY(m_dm.insert(QStringLiteral("TCastRate"), {{QStringLiteral("ResType"), 8},
                                                      {QStringLiteral("MarketType"), 0},
                                                      {QStringLiteral("MinMoney"), 0},
                                                      {QStringLiteral("MaxMoney"), 1000000000},
                                                      {QStringLiteral("Rate"), 2.0},
                                                      {QStringLiteral("RateZR"), 1.0},
                                                      {QStringLiteral("BXCust"), 0.1},
                                                      {QStringLiteral("TLCust"), 0.0},
                                                      {QStringLiteral("OtherCust"), 0.0}}) > 0);
    // The bracket's TLCust is 0, and the catalogue fee checked below equals the defaultTLCust of
    // 50 set here; cleanupTestCase resets both parameters.
    Para().serverCustStyle = 1;
    Para().defaultTLCust = 50;
    const auto fees = ResultsStore::computeFees(m_dm, 8, 100, 0);  // 100 万元
    QVERIFY(fees);
    QCOMPARE(fees->buyerFee, 20000.0);
    QCOMPARE(fees->consignorFee, 10000.0);
    QCOMPARE(fees->insurance, 1000.0);
    QCOMPARE(fees->catalogue, 50.0);

    // A lot with a fixed fee of 3600: the commission is that fee, as at the
    // desk; the other fees come from the brackets as before.
    const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("F1")},
                                                        {QStringLiteral("ResType"), 8},
                                                        {QStringLiteral("ServerCust"), 3600}});
    // Only bill, lot, type, SaleType and total are set, and readAmounts still returns the lot's
    // fixed fee of 3600 alongside them.
    const int deal = m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("2026-0099")},
                                                                 {QStringLiteral("ResID"), lot},
                                                                 {QStringLiteral("ResTYpe"), 8},
                                                                 {QStringLiteral("SaleType"), 1},
                                                                 {QStringLiteral("Total"), 100}});
    const auto read = ResultsStore::readAmounts(m_dm, deal);
    QVERIFY(read);
    QCOMPARE(read->lotFixedFee, 3600.0);
    // With a fixed fee, the buyer fee is 3600 instead of 2 % (20000) and the consignor fee is 0,
    // while insurance stays 0.1 % of the total, 1000.
    const auto fixed = ResultsStore::computeFees(m_dm, read->resType, read->amounts.total, read->lotFixedFee);
    QVERIFY(fixed);
    QCOMPARE(fixed->buyerFee, 3600.0);
    QCOMPARE(fixed->consignorFee, 0.0);
    QCOMPARE(fixed->insurance, 1000.0);
}

QTEST_GUILESS_MAIN(TestDbResults)
#include "tst_db_results.moc"
