// The value lists of the printed documents, read from a real database: every
// line of the two confirmations, both bidding units and both pricing modes,
// the paddle holder taken from the registrations, the qualification notice
// and the service fee bill.
#include "TestDb.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "documents/DocGenerator.h"
#include "documents/DocValues.h"

#include <QtTest>

#include <QTextDocument>

namespace {

// A lot's money as the fixture stores it (万元) with the record's prices.
struct Variant
{
    int unit;  // MoneyUnit
    int style; // PriceStyle
    // As makeLot and makeDeal use them: s goes to MoneyStart, st to MoneyStep, q to the lot's and
    // the deal's Qty, t to the deal's Total and p to its Price, all stored in 万元.
    double s, st, q, t, p;
};

// An unknown name gives a value-initialized Variant, all zeros, rather than an error.
Variant variant(const QString &name)
{
    // unit 0 prints money in 万元 and 1 in yuan, style 0 and 1 show up as the two 交易方式 values;
    // yuan-total's start of 150 万元 therefore prints as 1,500,000元.
    static const QHash<QString, Variant> all = {
        // 万元, total price, start 0.4 万元 per unit: unit prices in yuan.
        {QStringLiteral("wan-total-small"), {0, 0, 40, 0.5, 100, 150, 1.5}},
        {QStringLiteral("wan-total"), {0, 0, 400, 10, 100, 500, 5}},
        {QStringLiteral("wan-unit"), {0, 1, 2, 0.1, 50, 120, 2.4}},
        {QStringLiteral("yuan-total"), {1, 0, 150, 1, 10, 150, 15}},
        {QStringLiteral("yuan-unit"), {1, 1, 0.5, 0.01, 20, 12, 0.6}},
    };
    return all.value(name);
}

// The lists are keyed by the placeholder form of each visible name, so every lookup and comparison
// in these tests goes through this one conversion.
QString key(const QString &name) { return Placeholders::key(name); }

} // namespace

// Rows pile up over the run, so each case reads back only the IDs it just inserted; the
// registrations and fixed parameters from initTestCase are the only shared data.
class TestDbDocValues : public QObject
{
    Q_OBJECT
private slots:
    // One database for the whole run: every case makes its own lot and record.
    void initTestCase();
    void cleanupTestCase();

    void dealConfirmation_data();
    void dealConfirmation();
    void dealConfirmationOrder();
    void dealDepositFallsBackToTheLot();
    void highestBid_data();
    void highestBid();
    void highestBidderIsTheRegistrationsBidder_data();
    void highestBidderIsTheRegistrationsBidder();
    void qualificationNotice();
    void qualificationNoticeForAllLots();
    void serviceFeeBill_data();
    void serviceFeeBill();
    void payer_data();
    void payer();
    void missingRecordsAndFailedReads();
    void generatedDocumentFromTheList();

private:
    // makeLot overwrites m_lot, and makeDeal and makeBid each make a fresh lot, so m_lot always
    // names the lot of the latest deal or bid.
    int makeLot(const Variant &v);
    int makeDeal(const QString &variantName);
    int makeBid(const QString &variantName, int paddle = 18);

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
    // A second announcement where paddle 18 belongs to a different bidder, and which starts with
    // no lots at all.
    int m_otherPub = -1;
    int m_buyer = -1;
    int m_consignor = -1;
    int m_lot = -1;
    // Counts the deals made so far; makeDeal builds each BillID from it.
    int m_deals = 0;
};

void TestDbDocValues::initTestCase()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // A fixed clock makes the current-date line stable: 8 May 2026 prints as 2026年05月8日.
    Clock::setNow(QDateTime(QDate(2026, 5, 8), QTime(10, 15)));
    // These shared parameters appear word for word in the company, bank and city lines of every
    // list; cleanupTestCase resets them so later suites see defaults.
    SysParams &p = Para();
    p.entName = QStringLiteral("江城拍卖有限公司");
    p.entAddress = QStringLiteral("江城市中山路1号");
    p.bankName = QStringLiteral("江城银行");
    p.bankNo = QStringLiteral("6222000011112222");
    p.orderCity = QStringLiteral("江城市");
    p.orderCitySmp = QStringLiteral("江城");

    // SaleDate supplies both the auction date line and the time line, 2026年05月08日 09:30; PubDate
    // at midnight supplies the announcement date.
    m_pub = m_dm.insert(QStringLiteral("TPubMain"),
                        {{QStringLiteral("PubCode"), QStringLiteral("JC2026-05")},
                         {QStringLiteral("PubTitle"), QStringLiteral("五月土地拍卖")},
                         {QStringLiteral("PubDate"), QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
                         {QStringLiteral("SaleDate"), QDateTime(QDate(2026, 5, 8), QTime(9, 30))},
                         {QStringLiteral("SaleAddress"), QStringLiteral("市民中心三楼")}});
    m_otherPub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-04")}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                   {QStringLiteral("Name"), QStringLiteral("张三公司")},
                                                   {QStringLiteral("Address"), QStringLiteral("江城市解放路8号")}});
    m_consignor = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 1},
                                                       {QStringLiteral("Name"), QStringLiteral("江城国土局")}});
    const int other = m_dm.insert(QStringLiteral("TBuy"),
                                  {{QStringLiteral("UserType"), 0}, {QStringLiteral("Name"), QStringLiteral("李四")}});
    QVERIFY(m_pub > 0 && m_otherPub > 0 && m_buyer > 0 && m_consignor > 0 && other > 0);
    // Paddle 18 is the buyer's in this announcement and someone else's in
    // another one.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"),
                        {{QStringLiteral("BillID"), QStringLiteral("BM202604-0001")},
                         {QStringLiteral("DvpID"), other},
                         {QStringLiteral("PubID"), m_otherPub},
                         {QStringLiteral("HPCode"), 18},
                         {QStringLiteral("EarnestMoney"), 5.0}}) > 0);
    // This registration's 20 万元 deposit is the one the deal list shows for paddle 18 (20.0000万元),
    // not the 5 of the other announcement's holder.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"),
                        {{QStringLiteral("BillID"), QStringLiteral("BM202605-0001")},
                         {QStringLiteral("DvpID"), m_buyer},
                         {QStringLiteral("PubID"), m_pub},
                         {QStringLiteral("HPCode"), 18},
                         {QStringLiteral("EarnestMoney"), 20.0}}) > 0);
}

void TestDbDocValues::cleanupTestCase()
{
    Clock::setNow(QDateTime());
    Para() = SysParams();
    m_db.tearDown();
}

int TestDbDocValues::makeLot(const Variant &v)
{
    // PMSort 3 gives the two sequence lines their 3, ResType 0 gives the type line, and ErnMoney
    // 30 is the deposit used when no registration matches the deal's paddle.
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), 3},
                                                 {QStringLiteral("ResCode"), QStringLiteral("JC-003")},
                                                 {QStringLiteral("ResName"), QStringLiteral("江北地块")},
                                                 {QStringLiteral("ProvID"), m_consignor},
                                                 {QStringLiteral("ResType"), 0},
                                                 {QStringLiteral("PriceStyle"), v.style},
                                                 {QStringLiteral("Qty"), v.q},
                                                 {QStringLiteral("Unit"), QStringLiteral("亩")},
                                                 {QStringLiteral("MoneyStart"), v.s},
                                                 {QStringLiteral("MoneyStep"), v.st},
                                                 {QStringLiteral("ErnMoney"), 30.0},
                                                 {QStringLiteral("MoneyUnit"), v.unit}});
    // One extended parameter named like a fixed line: the fixed line wins.
    m_dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), m_lot},
                                             {QStringLiteral("ParaName"), QStringLiteral("容积率")},
                                             {QStringLiteral("ParaValue"), QStringLiteral("2.5")}});
    // The second parameter reuses the name of the fixed quantity line, so a list holds that key
    // twice; 容积率 has no fixed line and appears as 2.5.
    m_dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), m_lot},
                                             {QStringLiteral("ParaName"), QStringLiteral("数量")},
                                             {QStringLiteral("ParaValue"), QStringLiteral("999")}});
    return m_lot;
}

int TestDbDocValues::makeDeal(const QString &variantName)
{
    const Variant v = variant(variantName);
    const int lot = makeLot(v);
    // The counter is incremented before use and padded to four digits, so the first deal is
    // CJ2026-0001; the fee columns feed the commission lines, a rate of 0.035 printing as 3.50%.
    return m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("CJ2026-%1").arg(++m_deals, 4, 10, QLatin1Char('0'))},
                                                        {QStringLiteral("PubID"), m_pub},
                                                        {QStringLiteral("PMSort"), 3},
                                                        {QStringLiteral("ResID"), lot},
                                                        {QStringLiteral("ResCode"), QStringLiteral("JC-003")},
                                                        {QStringLiteral("SaleType"), 1},
                                                        {QStringLiteral("DvpID"), m_buyer},
                                                        {QStringLiteral("HpCode"), 18},
                                                        {QStringLiteral("Qty"), v.q},
                                                        {QStringLiteral("Price"), v.p},
                                                        {QStringLiteral("Total"), v.t},
                                                        {QStringLiteral("DVPCustRate"), 0.035},
                                                        {QStringLiteral("DVPCustTotal"), 3600.0},
                                                        {QStringLiteral("PRVCustRate"), 0.01},
                                                        {QStringLiteral("PRVCustTotal"), 1234.56}});
}

int TestDbDocValues::makeBid(const QString &variantName, int paddle)
{
    const Variant v = variant(variantName);
    const int lot = makeLot(v);
    // The paddle defaults to the buyer's 18; ZCR, PMZC, JDJG and JDR each fill one of the host and
    // supervision lines of the highest bid list.
    return m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("PubNo"), QStringLiteral("JC2026-05")},
                                                         {QStringLiteral("ResID"), lot},
                                                         {QStringLiteral("PMSort"), 3},
                                                         {QStringLiteral("OcrOrder"), 7},
                                                         {QStringLiteral("HPCode"), paddle},
                                                         {QStringLiteral("Price"), v.p},
                                                         {QStringLiteral("Total"), v.t},
                                                         {QStringLiteral("ZCR"), QStringLiteral("王主持")},
                                                         {QStringLiteral("PMZC"), QStringLiteral("赵会长")},
                                                         {QStringLiteral("JDJG"), QStringLiteral("江城公证处")},
                                                         {QStringLiteral("JDR"), QStringLiteral("钱监督")}});
}

void TestDbDocValues::dealConfirmation_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Rows are named by variant and line, and each one makes a brand new deal on a brand new lot.
    auto row = [](const char *v, const char *name, const char *expected) {
        QTest::addRow("%s %s", v, name) << QString::fromUtf8(v) << QString::fromUtf8(name)
                                        << QString::fromUtf8(expected);
    };
    // Most lines do not depend on the money, so they are checked only on wan-total-small.
    const char *base = "wan-total-small";
    row(base, "当前日期", "2026年05月8日");
    row(base, "合同签订日期", "2026年05月18日");
    row(base, "主办单位名称", "江城拍卖有限公司");
    row(base, "主办单位地址", "江城市中山路1号");
    row(base, "开户银行", "江城银行");
    row(base, "银行帐号", "6222000011112222");
    row(base, "所属地市", "江城市");
    row(base, "地市简称", "江城");
    row(base, "交易序号", "3");
    row(base, "交易单号", "(the deal's BillID)");
    row(base, "公告号", "JC2026-05");
    row(base, "公告标题", "五月土地拍卖");
    row(base, "公告日期", "2026年04月01日");
    row(base, "拍卖日期", "2026年05月08日");
    row(base, "拍卖地点", "市民中心三楼");
    row(base, "拍品类型", "国有建设用地使用权");
    row(base, "拍品编码", "JC-003");
    row(base, "拍卖序号", "3");
    row(base, "拍品名称", "江北地块");
    row(base, "提供方", "江城国土局");
    row(base, "数量", "100.0000");
    row(base, "单位", "亩");
    row(base, "号牌", "18");
    row(base, "最高应价号牌", "18");
    row(base, "竞得人", "张三公司");
    row(base, "竞买人佣金比例", "3.50%");
    row(base, "竞买人佣金金额", "3600.00");
    row(base, "竞买人佣金金额大写", "叁仟陆佰");
    row(base, "提供方佣金比例", "1.00%");
    row(base, "提供方佣金金额", "1234.56");
    row(base, "提供方佣金金额大写", "壹仟贰佰叁拾肆伍角陆分");
    row(base, "容积率", "2.5");
    // Entries of the insertion menu that have values now.
    row(base, "竞得人地址", "江城市解放路8号");
    // The paddle-18 registration in this announcement holds 20 万元, shown with four decimals like
    // the other 万元 amounts.
    row(base, "保证金", "20.0000万元");
    // 150 万元 plus a buyer commission of 3600 元, i.e. 0.36 万元, gives 150.3600万元.
    row(base, "成交总价+竞买人佣金", "150.3600万元");
    row(base, "成交总价+竞买人佣金大写", "壹佰伍拾万叁仟陆佰元");
    row(base, "拍卖时间", "2026年05月08日 09:30");
    row(base, "交易方式", "总价");

    // 万元, total price, start price below one 万元 per unit.
    row(base, "起拍价", "40.0000万元");
    row(base, "总价", "150.0000万元");
    row(base, "单价", "1.5000万元");
    row(base, "增价幅度", "0.5万元");
    row(base, "最高应价", "150.0000万元");
    // 40 万元 start over a quantity of 100 is 0.4 万元 per unit, below one 万元, so it prints in yuan:
    // 4000.00元; the deal unit price 1.5 万元 prints as 15000.0000元.
    row(base, "起始单价", "4000.00元");
    row(base, "起始单价大写", "肆仟元");
    row(base, "起始总价", "40.0000万元");
    row(base, "起始总价大写", "肆拾万元");
    row(base, "成交单价", "15000.0000元");
    row(base, "成交单价大写", "壹万伍仟元");
    row(base, "最高单价", "1.5000万元");
    row(base, "最高总价", "150.0000万元");
    row(base, "成交总价", "150.0000万元");
    row(base, "成交总价大写", "壹佰伍拾万元");

    // With a 400 万元 start the unit price is 400/100 = 4 万元, one or more, so it stays in 万元; the 10
    // 万元 step prints with no decimals.
    row("wan-total", "增价幅度", "10万元");
    row("wan-total", "起始单价", "4.0000万元");
    row("wan-total", "起始单价大写", "肆万元");
    row("wan-total", "成交单价", "5.0000万元");
    row("wan-total", "成交单价大写", "伍万元");
    row("wan-total", "起始总价大写", "肆佰万元");

    // In unit mode the start of 2 万元 is per unit, so the start total is 2 × 50 = 100 万元, and the
    // price 2.4 × 50 matches the stored total of 120.
    row("wan-unit", "最高应价", "2.4000万元");
    row("wan-unit", "起始单价", "2.0000万元");
    row("wan-unit", "起始单价大写", "贰万元");
    row("wan-unit", "起始总价", "100.0000万元");
    row("wan-unit", "起始总价大写", "壹佰万元");
    row("wan-unit", "成交单价", "2.4000万元");
    row("wan-unit", "成交单价大写", "贰万肆仟元"); // not "贰万肆仟万元"
    row("wan-unit", "成交总价", "120.0000万元");
    row("wan-unit", "成交总价大写", "壹佰贰拾万元");
    row("wan-unit", "交易方式", "单价");

    // In yuan every 万元 value is multiplied by 10000: the 150 万元 start is 1,500,000元, the unit
    // price 1500000/10 = 150000, the 1 万元 step 10000元, the 20 万元 deposit 200000.00元, and 1500000 +
    // 3600 = 1503600.00.
    row("yuan-total", "起拍价", "1,500,000元");
    row("yuan-total", "总价", "1500000.00元");
    row("yuan-total", "单价", "150000.00元");
    row("yuan-total", "增价幅度", "10000元");
    row("yuan-total", "最高应价", "1500000.00元");
    row("yuan-total", "起始单价", "150000.00元");
    row("yuan-total", "起始单价大写", "壹拾伍万元");
    row("yuan-total", "起始总价", "1500000.00元");
    row("yuan-total", "起始总价大写", "壹佰伍拾万元");
    row("yuan-total", "成交单价", "150000.00元");
    row("yuan-total", "成交单价大写", "壹拾伍万元");
    row("yuan-total", "最高单价", "150000.00元");
    row("yuan-total", "最高总价", "1500000.00元");
    row("yuan-total", "成交总价", "1500000.00元");
    row("yuan-total", "成交总价大写", "壹佰伍拾万元");
    row("yuan-total", "保证金", "200000.00元");
    row("yuan-total", "成交总价+竞买人佣金", "1503600.00元");
    row("yuan-total", "成交总价+竞买人佣金大写", "壹佰伍拾万零叁仟陆佰元");

    // 0.5 万元 per unit is 5000元, times 20 units 100000元; the price 0.6 is 6000元, the total 12 is
    // 120000元 and the 0.01 step 100元.
    row("yuan-unit", "起拍价", "5,000元");
    row("yuan-unit", "增价幅度", "100元");
    row("yuan-unit", "最高应价", "6000.00元");
    row("yuan-unit", "起始单价", "5000.00元");
    row("yuan-unit", "起始单价大写", "伍仟元");
    row("yuan-unit", "起始总价", "100000.00元");
    row("yuan-unit", "起始总价大写", "壹拾万元");
    row("yuan-unit", "成交单价", "6000.00元");
    row("yuan-unit", "成交单价大写", "陆仟元");
    row("yuan-unit", "成交总价", "120000.00元");
    row("yuan-unit", "成交总价大写", "壹拾贰万元");
}

void TestDbDocValues::dealConfirmation()
{
    QFETCH(QString, variant);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const int deal = makeDeal(variant);
    QVERIFY(deal > 0);
    // The BillID depends on how many deals earlier rows made, so the expected value is read back
    // from the deal's own row.
    if (name == QStringLiteral("交易单号"))
        expected = m_dm.GetDataBySQL(QStringLiteral("select BillID from TSaleSuccess where ID=?"), {deal});
    QString error;
    // The contract date given here is what 合同签订日期 prints; dealDepositFallsBackToTheLot shows an
    // invalid date leaves it empty.
    const auto list = DocValues::dealConfirmation(m_dm, deal, QDate(2026, 5, 18), &error);
    QVERIFY2(list, qPrintable(error));
    QCOMPARE(Placeholders::valueOf(*list, key(name)), expected);
}

void TestDbDocValues::dealConfirmationOrder()
{
    // Returns the position of the first entry with that key, or -1 when the list has none.
    auto indexOf = [](const PlaceholderValues &list, const QString &name) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).key == key(name))
                return int(i);
        }
        return -1;
    };
    // 万元 and total price: the start total comes after the deal unit price.
    auto list = DocValues::dealConfirmation(m_dm, makeDeal(QStringLiteral("wan-total")), QDate(2026, 5, 18));
    QVERIFY(list);
    QVERIFY(indexOf(*list, QStringLiteral("起始总价")) > indexOf(*list, QStringLiteral("成交单价大写")));
    QCOMPARE(indexOf(*list, QStringLiteral("当前日期")), 0);
    // The extended parameters come last, so "数量" keeps its fixed value.
    QCOMPARE(list->last().key, key(QStringLiteral("数量")));
    QCOMPARE(list->last().value, QStringLiteral("999"));
    // The lookup still gives the fixed 100.0000 although a later entry shares the key, so it takes
    // the first match.
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("数量"))), QStringLiteral("100.0000"));

    list = DocValues::dealConfirmation(m_dm, makeDeal(QStringLiteral("wan-unit")), QDate(2026, 5, 18));
    QVERIFY(list);
    // In unit mode the order flips: the start total comes before the deal unit price.
    QVERIFY(indexOf(*list, QStringLiteral("起始总价")) < indexOf(*list, QStringLiteral("成交单价")));
}

void TestDbDocValues::dealDepositFallsBackToTheLot()
{
    const int deal = makeDeal(QStringLiteral("wan-total"));
    // No registration holds paddle 19 in either announcement, so the deposit comes from the lot's
    // ErnMoney of 30 万元.
    QVERIFY(m_dm.exec(QStringLiteral("update TSaleSuccess set HpCode=? where ID=?"), {19, deal}));
    const auto list = DocValues::dealConfirmation(m_dm, deal, QDate());
    QVERIFY(list);
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("保证金"))), QStringLiteral("30.0000万元"));
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("合同签订日期"))), QString());
}

void TestDbDocValues::highestBid_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Each row makes a new bid on a new lot through makeBid.
    auto row = [](const char *v, const char *name, const char *expected) {
        QTest::addRow("%s %s", v, name) << QString::fromUtf8(v) << QString::fromUtf8(name)
                                        << QString::fromUtf8(expected);
    };
    const char *base = "wan-unit";
    row(base, "当前日期", "2026年05月8日");
    row(base, "主办单位名称", "江城拍卖有限公司");
    row(base, "地市简称", "江城");
    row(base, "交易序号", "3");
    row(base, "公告号", "JC2026-05");
    row(base, "公告标题", "五月土地拍卖");
    row(base, "公告日期", "2026年04月01日");
    row(base, "拍卖日期", "2026年05月08日");
    row(base, "拍卖地点", "市民中心三楼");
    row(base, "拍品类型", "国有建设用地使用权");
    row(base, "拍品编码", "JC-003");
    row(base, "拍卖序号", "3");
    row(base, "拍品名称", "江北地块");
    row(base, "数量", "50.0000");
    row(base, "单位", "亩");
    row(base, "号牌", "18");
    row(base, "最高应价号牌", "18");
    row(base, "监督机构", "江城公证处");
    row(base, "监督人", "钱监督");
    row(base, "拍卖会主持人", "赵会长");
    row(base, "拍卖主持人", "王主持");
    row(base, "最高应价人", "张三公司");
    row(base, "容积率", "2.5");
    row(base, "起拍价", "2.0000万元");
    row(base, "总价", "120.0000万元");
    row(base, "单价", "2.4000万元");
    row(base, "增价幅度", "0.1万元");
    row(base, "最高应价", "2.4000万元");
    row(base, "最高单价", "2.4000万元");
    row(base, "最高总价", "120.0000万元");
    row(base, "起始价", ""); // only the yuan list has it
    row("wan-total", "最高应价", "500.0000万元");
    // The yuan list prints the start, total and unit lines with thousand separators but the
    // highest-bid lines with two decimals, e.g. 1,500,000元 next to 1500000.00元.
    row("yuan-total", "起拍价", "1,500,000元");
    row("yuan-total", "起始价", "1,500,000元");
    row("yuan-total", "总价", "1,500,000元");
    row("yuan-total", "单价", "150,000元");
    row("yuan-total", "增价幅度", "10000元");
    row("yuan-total", "最高应价", "1500000.00元");
    row("yuan-total", "最高单价", "150000.00元");
    row("yuan-total", "最高总价", "1500000.00元");
    row("yuan-unit", "最高应价", "6000.00元");
}

void TestDbDocValues::highestBid()
{
    QFETCH(QString, variant);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const int bid = makeBid(variant);
    QVERIFY(bid > 0);
    QString error;
    const auto list = DocValues::highestBidConfirmation(m_dm, bid, &error);
    QVERIFY2(list, qPrintable(error));
    QCOMPARE(Placeholders::valueOf(*list, key(name)), expected);
}

void TestDbDocValues::highestBidderIsTheRegistrationsBidder_data()
{
    QTest::addColumn<int>("paddle");
    QTest::addColumn<QString>("handEntry");
    QTest::addColumn<QString>("expected");
    // Paddle 18 is also held in the other announcement by someone else, so the expected buyer
    // proves the holder is taken from the lot's own announcement.
    QTest::newRow("registered in the lot's announcement") << 18 << QString() << QStringLiteral("张三公司");
    QTest::newRow("registration beats the lot's paddle list")
        << 18 << QStringLiteral("手填") << QStringLiteral("张三公司");
    QTest::newRow("only on the lot's paddle list") << 77 << QStringLiteral("手填") << QStringLiteral("手填");
    QTest::newRow("nobody holds it") << 55 << QString() << QString();
}

void TestDbDocValues::highestBidderIsTheRegistrationsBidder()
{
    QFETCH(int, paddle);
    QFETCH(QString, handEntry);
    QFETCH(QString, expected);

    const int bid = makeBid(QStringLiteral("wan-total"), paddle);
    if (!handEntry.isEmpty()) {
        // Hand entries go into TResHP for m_lot, the lot makeBid just created.
        QVERIFY(m_dm.insert(QStringLiteral("TResHP"), {{QStringLiteral("ResID"), m_lot},
                                                       {QStringLiteral("HPCode"), paddle},
                                                       {QStringLiteral("ClientName"), handEntry}}) > 0);
    }
    const auto list = DocValues::highestBidConfirmation(m_dm, bid);
    QVERIFY(list);
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("最高应价人"))), expected);
}

void TestDbDocValues::qualificationNotice()
{
    const int lotA = makeLot(variant(QStringLiteral("wan-total")));
    // makeLot always writes ResType 0, so the type is changed afterwards.
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set ResType=? where ID=?"), {3, lotA}));
    // With AllPP 0 the notice lists the lots named in TRegisterResDetail, and paddle 21 belongs
    // only to this registration.
    const int reg = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202605-0002")},
                                                                  {QStringLiteral("DvpID"), m_buyer},
                                                                  {QStringLiteral("PubID"), m_pub},
                                                                  {QStringLiteral("HPCode"), 21},
                                                                  {QStringLiteral("AllPP"), 0}});
    QVERIFY(reg > 0);
    const int lotB = makeLot(variant(QStringLiteral("wan-unit")));
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set ResType=? where ID=?"), {4, lotB}));
    // The detail rows carry their own codes and names, JC-001 and JC-002, which the notice prints
    // instead of the lots' shared JC-003.
    m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), reg}, {QStringLiteral("ResID"), lotA},
                                                       {QStringLiteral("ResCode"), QStringLiteral("JC-001")},
                                                       {QStringLiteral("ResName"), QStringLiteral("甲地块")}});
    m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), reg}, {QStringLiteral("ResID"), lotB},
                                                       {QStringLiteral("ResCode"), QStringLiteral("JC-002")},
                                                       {QStringLiteral("ResName"), QStringLiteral("乙商铺")}});
    // DvpID -1 has no TBuy row, so its stored DvpName is what appears; the consignor's row prints
    // its TBuy name, not the name stored here.
    m_dm.insert(QStringLiteral("TRegisterUnionDetail"),
                {{QStringLiteral("MainID"), reg}, {QStringLiteral("DvpID"), -1}, {QStringLiteral("DvpName"), QStringLiteral("王五")}});
    m_dm.insert(QStringLiteral("TRegisterUnionDetail"),
                {{QStringLiteral("MainID"), reg}, {QStringLiteral("DvpID"), m_consignor}, {QStringLiteral("DvpName"), QStringLiteral("旧名")}});

    QString error;
    // The venue passed in replaces the announcement's SaleAddress.
    const auto list = DocValues::qualificationNotice(m_dm, reg, QStringLiteral("会展中心"), &error);
    QVERIFY2(list, qPrintable(error));
    // The full list in order, 18 entries: registrants joined with an ASCII comma, lot codes and
    // names with a full-width one, and no money lines.
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("当前日期"), QStringLiteral("2026年05月8日")},
        {QStringLiteral("主办单位名称"), QStringLiteral("江城拍卖有限公司")},
        {QStringLiteral("主办单位地址"), QStringLiteral("江城市中山路1号")},
        {QStringLiteral("开户银行"), QStringLiteral("江城银行")},
        {QStringLiteral("银行帐号"), QStringLiteral("6222000011112222")},
        {QStringLiteral("所属地市"), QStringLiteral("江城市")},
        {QStringLiteral("地市简称"), QStringLiteral("江城")},
        {QStringLiteral("报名人"), QStringLiteral("张三公司,王五,江城国土局")},
        {QStringLiteral("拍品编码"), QStringLiteral("JC-001，JC-002")},
        {QStringLiteral("拍品名称"), QStringLiteral("甲地块，乙商铺")},
        {QStringLiteral("拍品类型"), QStringLiteral("商铺")},
        {QStringLiteral("公告号"), QStringLiteral("JC2026-05")},
        {QStringLiteral("公告标题"), QStringLiteral("五月土地拍卖")},
        {QStringLiteral("公告日期"), QStringLiteral("2026年04月01日")},
        {QStringLiteral("拍卖日期"), QStringLiteral("2026年05月08日")},
        {QStringLiteral("拍卖地点"), QStringLiteral("会展中心")},
        {QStringLiteral("号牌"), QStringLiteral("21")},
        {QStringLiteral("拍卖时间"), QStringLiteral("2026年05月08日 09:30")},
    };
    // The size is checked first so the loop below compares every entry and never reads past the
    // list.
    QCOMPARE(list->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(list->at(i).key, key(expected.at(i).first));
        QCOMPARE(list->at(i).value, expected.at(i).second);
    }
}

void TestDbDocValues::qualificationNoticeForAllLots()
{
    // AllPP 1 with no HPCode, in the announcement that has no lots yet.
    const int reg = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202605-0003")},
                                                                  {QStringLiteral("DvpID"), m_buyer},
                                                                  {QStringLiteral("PubID"), m_otherPub},
                                                                  {QStringLiteral("AllPP"), 1}});
    // No lot listed and none in the announcement: all lots, type 古玩字画.
    auto list = DocValues::qualificationNotice(m_dm, reg, QString());
    QVERIFY(list);
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("拍品编码"))), QStringLiteral("全部"));
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("拍品名称"))), QString());
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("拍品类型"))), QStringLiteral("古玩字画"));
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("号牌"))), QString()); // no paddle yet
    // No union rows were added, so only the main registrant is listed.
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("报名人"))), QStringLiteral("张三公司"));

    // The announcement's first lot names the type.
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_otherPub}, {QStringLiteral("ResType"), 10}});
    // Two lots of types 10 and 2; the notice reports the first one inserted.
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_otherPub}, {QStringLiteral("ResType"), 2}});
    list = DocValues::qualificationNotice(m_dm, reg, QString());
    QVERIFY(list);
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("拍品类型"))), QStringLiteral("机动车"));
}

void TestDbDocValues::serviceFeeBill_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("consignorPays");
    QTest::addColumn<QStringList>("expected"); // name, value, name, value, ...

    // The buyer pays DVPCustTotal, which prints in yuan even in a 万元 list, while the deal amount
    // 120 万元 stays in 万元.
    QTest::newRow("buyer, 万元") << QStringLiteral("wan-unit") << false
                                 << QStringList{QStringLiteral("拍品编码"), QStringLiteral("JC-003"),
                                                QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权"),
                                                QStringLiteral("拍卖地点"), QStringLiteral("市民中心三楼"),
                                                QStringLiteral("号牌"), QStringLiteral("18"),
                                                QStringLiteral("成交金额"), QStringLiteral("120.0000万元"),
                                                QStringLiteral("成交金额大写"), QStringLiteral("壹佰贰拾万元"),
                                                QStringLiteral("缴款单位"), QStringLiteral("张三公司"),
                                                QStringLiteral("缴纳金额"), QStringLiteral("3600.00元"),
                                                QStringLiteral("缴纳金额大写"), QStringLiteral("叁仟陆佰元"),
                                                QStringLiteral("交易方式"), QStringLiteral("单价"),
                                                QStringLiteral("容积率"), QStringLiteral("2.5")};
    // The consignor pays PRVCustTotal, 1234.56元, and the payer line takes the lot provider's name.
    QTest::newRow("consignor, 元") << QStringLiteral("yuan-total") << true
                                   << QStringList{QStringLiteral("成交金额"), QStringLiteral("1500000.00元"),
                                                  QStringLiteral("成交金额大写"), QStringLiteral("壹佰伍拾万元"),
                                                  QStringLiteral("缴款单位"), QStringLiteral("江城国土局"),
                                                  QStringLiteral("缴纳金额"), QStringLiteral("1234.56元"),
                                                  QStringLiteral("交易方式"), QStringLiteral("总价")};
    // A 150 万元 total from the variant whose start falls below one 万元 per unit still prints in
    // words as a whole number.
    QTest::newRow("万元 amount with a fraction") << QStringLiteral("wan-total-small") << false
                                                 << QStringList{QStringLiteral("成交金额大写"),
                                                                QStringLiteral("壹佰伍拾万元")};
}

void TestDbDocValues::serviceFeeBill()
{
    QFETCH(QString, variant);
    QFETCH(bool, consignorPays);
    QFETCH(QStringList, expected);

    const int deal = makeDeal(variant);
    QString error;
    const auto list = DocValues::serviceFeeBill(
        m_dm, deal, consignorPays ? DocValues::FeePayer::Consignor : DocValues::FeePayer::Buyer, &error);
    QVERIFY2(list, qPrintable(error));
    // Names and values alternate in the list; a trailing name without a value is ignored.
    for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
        QCOMPARE(Placeholders::valueOf(*list, key(expected.at(i))), expected.at(i + 1));
}

void TestDbDocValues::payer_data()
{
    QTest::addColumn<double>("buyerFee");
    QTest::addColumn<double>("consignorFee");
    QTest::addColumn<int>("payer"); // 0 buyer, 1 consignor, -1 the operator chooses

    // The cases put the threshold between 0.49 and 0.5: a fee below it counts as not due, both due
    // gives no answer so the operator chooses, and neither due falls back to the buyer.
    QTest::newRow("buyer only") << 3600.0 << 0.0 << 0;
    QTest::newRow("consignor 0.4 yuan is not due") << 3600.0 << 0.4 << 0;
    QTest::newRow("consignor only") << 0.0 << 800.0 << 1;
    QTest::newRow("buyer 0.49 is not due") << 0.49 << 800.0 << 1;
    QTest::newRow("both due") << 3600.0 << 0.5 << -1;
    QTest::newRow("neither due: the buyer") << 0.0 << 0.0 << 0;
}

void TestDbDocValues::payer()
{
    QFETCH(double, buyerFee);
    QFETCH(double, consignorFee);
    QFETCH(int, payer);

    const int deal = makeDeal(QStringLiteral("wan-total"));
    // Overwrites the two fee totals makeDeal wrote, leaving everything else on the deal as made.
    QVERIFY(m_dm.exec(QStringLiteral("update TSaleSuccess set DVPCustTotal=?, PRVCustTotal=? where ID=?"),
                      {buyerFee, consignorFee, deal}));
    const auto fees = DocValues::dealFees(m_dm, deal);
    QVERIFY(fees);
    // The payer is chosen from the two amounts alone; the result is an optional whose empty state
    // the test maps to -1.
    const auto chosen = DocValues::obviousPayer(fees->buyer, fees->consignor);
    QCOMPARE(chosen.has_value() ? int(*chosen) : -1, payer);
}

void TestDbDocValues::missingRecordsAndFailedReads()
{
    QString error;
    // Unlike the record readers, a missing deal here is reported through the error string.
    QVERIFY(!DocValues::dealConfirmation(m_dm, 9999, QDate(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!DocValues::highestBidConfirmation(m_dm, 9999));
    QVERIFY(!DocValues::qualificationNotice(m_dm, 9999, QString()));
    QVERIFY(!DocValues::serviceFeeBill(m_dm, 9999, DocValues::FeePayer::Buyer));
    QVERIFY(!DocValues::dealFees(m_dm, 9999));

    // A deal whose lot is gone still gives its list, with empty lot lines.
    const int deal = makeDeal(QStringLiteral("wan-total"));
    // m_lot is the lot makeDeal just created, so only this deal loses its lot.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TRes where ID=?"), {m_lot}));
    auto list = DocValues::dealConfirmation(m_dm, deal, QDate());
    QVERIFY(list);
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("拍品名称"))), QString());
    // The winner line still comes through DvpID and TBuy, which the deleted lot does not affect.
    QCOMPARE(Placeholders::valueOf(*list, key(QStringLiteral("竞得人"))), QStringLiteral("张三公司"));

    // A source that cannot be read stops the list.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TPubMain RENAME TO TPubMainGone")));
    error.clear();
    QVERIFY(!DocValues::dealConfirmation(m_dm, deal, QDate(), &error));
    QVERIFY(!error.isEmpty());
    // The table is renamed back because the database is shared by every case after this one.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TPubMainGone RENAME TO TPubMain")));
}

void TestDbDocValues::generatedDocumentFromTheList()
{
    const int deal = makeDeal(QStringLiteral("wan-unit"));
    const auto list = DocValues::dealConfirmation(m_dm, deal, QDate(2026, 5, 18));
    QVERIFY(list);
    // Placeholders are written HTML-escaped; each known one is replaced by its value, the unknown
    // one stays as written, and the quantity 50.0000 comes from the wan-unit lot.
    const QString html = DocGenerator::generate(
        QStringLiteral("<p><b>[&lt;竞得人&gt;]</b>以[&lt;成交总价&gt;]（[&lt;成交总价大写&gt;]）竞得[&lt;拍品名称&gt;]，"
                       "数量[&lt;数量&gt;][&lt;单位&gt;]，容积率[&lt;容积率&gt;]。[&lt;未知&gt;]</p>"),
        *list);
    // The HTML is parsed so the comparison sees only the text, without the bold markup.
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(doc.toPlainText(), QStringLiteral("张三公司以120.0000万元（壹佰贰拾万元）竞得江北地块，"
                                               "数量50.0000亩，容积率2.5。[<未知>]"));
}

// QTEST_MAIN, not the GUI-less form, creates the application object that Qt GUI classes such as
// QTextDocument rely on.
QTEST_MAIN(TestDbDocValues)
#include "tst_db_docvalues.moc"
