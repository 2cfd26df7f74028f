// The deal statistics on a real database: grouping by every dimension with
// the same order on both engines, sums exact to the shown decimals, the
// table's footers against the stored rows, and the refusals.
#include "TestDb.h"

#include "app/Money.h"
#include "app/RecordTableModel.h"
#include "results/SaleStatStore.h"

#include <QtTest>

// Slots run in the order they are declared, over the seven deals that initTestCase writes once.
// The expected rows, footers and chart points below are all worked from those deals, so changing a
// deal changes figures in every slot.
class TestDbSaleStat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void grouping_data();
    void grouping();
    void sumsAreExactInShownUnits();
    void chartPointsAndTitle();
    void sameLevelRefusedWithoutQueryAndReadFailure();

private:
    int lot(int type, int provider);
    void deal(const QString &year, const QString &quarter, int type, int saleType, int buyer, int pub, int provider,
              double total, double dvpFee, double prvFee);
    // Rows as the table shows them: "value|value|count|amount|fee".
    static QStringList shown(const SaleStat::Result &r);

    TDM m_dm;
    TestDb m_db;
    // Counts the deals written. lot() reads it before deal() increments it, so the first deal gets
    // lot code L0 and bill S-1.
    int m_bills = 0;
};

void TestDbSaleStat::initTestCase()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Each lambda returns the new row's ID, which deal() then stores as DvpID or PubID.
    const auto buy = [this](const QString &name) {
        return m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name}});
    };
    const auto pub = [this](const QString &code) {
        return m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), code}});
    };
    const int zhang = buy(QStringLiteral("张三公司"));
    const int li = buy(QStringLiteral("李四"));
    const int bureau = buy(QStringLiteral("江北国土局"));
    const int supplies = buy(QStringLiteral("滨江物资公司"));
    const int pub1 = pub(QStringLiteral("GG-01"));
    const int pub2 = pub(QStringLiteral("GG-02"));

    // The five deals with SaleType 1 add to 1234.5678+0.1+0.2+99.0001+0.0001 = 1333.8680. Their
    // fees add to 1200.30+0.30+0.20+0.80+0 = 1201.60. These are the footer figures that grouping
    // pins.
    deal(QStringLiteral("2025"), QStringLiteral("4季"), 0, 1, zhang, pub1, bureau, 1234.5678, 1000.10, 200.20);
    // This 0.1 and the 0.2 below are the two 2026 first-quarter amounts that
    // sumsAreExactInShownUnits expects to add to exactly 0.3.
    deal(QStringLiteral("2026"), QStringLiteral("1季"), 0, 1, li, pub2, bureau, 0.1, 0.10, 0.20);
    deal(QStringLiteral("2026"), QStringLiteral("1季"), 3, 1, zhang, pub2, supplies, 0.2, 0.20, 0.0);
    deal(QStringLiteral("2026"), QStringLiteral("2季"), 3, 1, li, pub2, supplies, 99.0001, 0.70, 0.10);
    // A deal whose buyer and consignor are gone: one group, empty, first.
    deal(QStringLiteral("2026"), QStringLiteral("2季"), 13, 1, 9999, pub2, 9998, 0.0001, 0.0, 0.0);
    // A no-sale and a deal given up count nowhere.
    deal(QStringLiteral("2026"), QStringLiteral("2季"), 0, 2, -1, pub2, bureau, 500, 0, 0);
    // SaleType 3 with 700 and fees of 7 and 3. If it were counted, the 2025 group and GG-01 would
    // each show two deals.
    deal(QStringLiteral("2025"), QStringLiteral("4季"), 3, 3, zhang, pub1, supplies, 700, 7.0, 3.0);
}

void TestDbSaleStat::cleanupTestCase()
{
    m_db.tearDown();
}

int TestDbSaleStat::lot(int type, int provider)
{
    // ResType and ProvID feed the lot type and consignor levels. The code uses m_bills before
    // deal() increments it.
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("L%1").arg(m_bills)},
                                                {QStringLiteral("ResType"), type},
                                                {QStringLiteral("ProvID"), provider}});
}

void TestDbSaleStat::deal(const QString &year, const QString &quarter, int type, int saleType, int buyer, int pub,
                          int provider, double total, double dvpFee, double prvFee)
{
    // The lot is written first, because its ID goes into the deal's ResID.
    const int res = lot(type, provider);
    const int id = m_dm.insert(QStringLiteral("TSaleSuccess"),
                               {{QStringLiteral("BillID"), QStringLiteral("S-%1").arg(++m_bills)},
                                {QStringLiteral("PubID"), pub},
                                {QStringLiteral("ResID"), res},
                                {QStringLiteral("ResTYpe"), type},
                                {QStringLiteral("SaleType"), saleType},
                                {QStringLiteral("DvpID"), buyer},
                                {QStringLiteral("Total"), total},
                                {QStringLiteral("SaleYear"), year},
                                {QStringLiteral("SaleQuarter"), quarter},
                                {QStringLiteral("DVPCustTotal"), dvpFee},
                                {QStringLiteral("PRVCustTotal"), prvFee}});
    // insert returning an ID of zero or less is taken as a failed write. qFatal stops the whole
    // run, since every expected row depends on all seven deals.
    if (res <= 0 || id <= 0)
        qFatal("deal not written: %s", qPrintable(m_dm.lastError()));
}

QStringList TestDbSaleStat::shown(const SaleStat::Result &r)
{
    // The columns follow the chosen levels. With NoLevel there is one value column fewer, which is
    // why the single-level rows in grouping_data have four cells.
    const QList<GridColumn> cols = SaleStat::columns(r.level1, r.level2);
    QStringList out;
    for (const QSqlRecord &row : r.rows) {
        QStringList cells;
        for (const GridColumn &c : cols)
            cells << formatGridValue(row.value(c.field), c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void TestDbSaleStat::grouping_data()
{
    QTest::addColumn<int>("level1");
    QTest::addColumn<int>("level2");
    QTest::addColumn<QStringList>("rows");
    using namespace SaleStat;
    // 2026 Q1 holds deals two and three: 0.1+0.2 = 0.3000, with fees 0.30+0.20 = 0.50. Q2 adds
    // 99.0001 and 0.0001 to give 99.0002, with fees 0.80+0.
    QTest::newRow("year and quarter") << int(Year) << int(Quarter)
                                      << QStringList{QStringLiteral("2025|4季|1|1234.5678|1200.30"),
                                                     QStringLiteral("2026|1季|2|0.3000|0.50"),
                                                     QStringLiteral("2026|2季|2|99.0002|0.80")};
    // Type codes 0, 3 and 13 show as these names. Type 0 covers deals one and two: 1234.5678+0.1 =
    // 1234.6678, with fees 1200.30+0.30 = 1200.60.
    QTest::newRow("lot type by name") << int(LotType) << int(NoLevel)
                                      << QStringList{QStringLiteral("国有建设用地使用权|2|1234.6678|1200.60"),
                                                     QStringLiteral("房产|2|99.2001|1.00"),
                                                     QStringLiteral("其他|1|0.0001|0.00")};
    // Names in code point order (张 before 李), whatever the engine's collation.
    QTest::newRow("buyer and year") << int(Buyer) << int(Year)
                                    << QStringList{QStringLiteral("|2026|1|0.0001|0.00"),
                                                   QStringLiteral("张三公司|2025|1|1234.5678|1200.30"),
                                                   QStringLiteral("张三公司|2026|1|0.2000|0.20"),
                                                   QStringLiteral("李四|2026|2|99.1001|1.10")};
    // The missing consignor 9998 groups as an empty name ahead of the rest. 江 comes before 滨 in
    // code point order, just as the buyers are ordered above.
    QTest::newRow("consignor and lot type") << int(Consignor) << int(LotType)
                                            << QStringList{QStringLiteral("|其他|1|0.0001|0.00"),
                                                           QStringLiteral("江北国土局|国有建设用地使用权|2|1234.6678|1200.60"),
                                                           QStringLiteral("滨江物资公司|房产|2|99.2001|1.00")};
    // GG-02 sums deals two to five: 0.1+0.2+99.0001+0.0001 = 99.3002, with fees 0.30+0.20+0.80+0 =
    // 1.30. The no-sale on GG-02 and the given-up deal on GG-01 are left out.
    QTest::newRow("announcement") << int(Announcement) << int(NoLevel)
                                  << QStringList{QStringLiteral("GG-01|1|1234.5678|1200.30"),
                                                 QStringLiteral("GG-02|4|99.3002|1.30")};
}

void TestDbSaleStat::grouping()
{
    QFETCH(int, level1);
    QFETCH(int, level2);
    QFETCH(QStringList, rows);
    const SaleStat::Result r = SaleStat::compute(m_dm, level1, level2);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(shown(r), rows);

    // The footers are the grand totals of the stored deals, to the last digit.
    auto stored = m_dm.select(
        QStringLiteral("Select Total, DVPCustTotal, PRVCustTotal from TSaleSuccess where SaleType=?"), {1});
    // Reads the same SaleType 1 rows straight from the table. This way the count and sums are
    // rebuilt without going through SaleStat.
    QVERIFY(stored);
    QList<double> totals, fees;
    int count = 0;
    while (stored->next()) {
        ++count;
        totals << stored->value(0).toDouble();
        fees << stored->value(1).toDouble() << stored->value(2).toDouble();
    }
    // The footers come from RecordTableModel over the grouped rows. The last three columns are
    // count, amount and fee, whatever the levels are.
    RecordTableModel table;
    table.setColumns(SaleStat::columns(level1, level2));
    table.setRecords(r.rows);
    const int last = table.columnCount() - 1;
    QCOMPARE(table.footerText(last - 2), QString::number(count));
    // The grouped footers must equal exactSum over the stored figures at 4 and 2 decimals. The
    // literal checks that follow pin the numbers, so that both routes cannot drift together.
    QCOMPARE(table.footerText(last - 1), Money::fixed(Money::exactSum(totals, 4), 4));
    QCOMPARE(table.footerText(last), Money::fixed(Money::exactSum(fees, 2), 2));
    QCOMPARE(table.footerText(last - 1), QStringLiteral("1333.8680"));
    QCOMPARE(table.footerText(last), QStringLiteral("1201.60"));
}

void TestDbSaleStat::sumsAreExactInShownUnits()
{
    // 0.1 + 0.2 in floating point is not 0.3: the group sum must be.
    const SaleStat::Result r = SaleStat::compute(m_dm, SaleStat::Year, SaleStat::Quarter);
    QVERIFY(r.ok);
    // Row 1 is 2026 Q1, in the year-then-quarter order of grouping's first case.
    const QSqlRecord q1 = r.rows.at(1);
    QCOMPARE(q1.value(QStringLiteral("季度")).toString(), QStringLiteral("1季"));
    // This uses == rather than QCOMPARE, because QCOMPARE compares doubles fuzzily and would also
    // accept 0.30000000000000004.
    QVERIFY(q1.value(QStringLiteral("成交总金额_万")).toDouble() == 0.3);
    QVERIFY(q1.value(QStringLiteral("服务费_元")).toDouble() == 0.5);
    QCOMPARE(q1.value(QStringLiteral("宗数")).toInt(), 2);
}

void TestDbSaleStat::sameLevelRefusedWithoutQueryAndReadFailure()
{
    // With the connection closed any query fails, so the refusal cannot
    // have come from one.
    m_dm.close();
    // Each level is paired with itself. The refusal text, rather than the read error, shows the
    // check happens before any query.
    for (int level : {int(SaleStat::LotType), int(SaleStat::Year), int(SaleStat::Buyer)}) {
        const SaleStat::Result r = SaleStat::compute(m_dm, level, level);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("一级分类与二级分类不能相同！"));
        QVERIFY(r.rows.isEmpty());
    }
    // A valid pair does reach the query. It fails with the read error, which confirms the
    // connection really is closed.
    const SaleStat::Result r = SaleStat::compute(m_dm, SaleStat::Year, SaleStat::NoLevel);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("读取数据发生错误！"));
    QString error;
    // Reopens with the test database's config, so later slots and cleanupTestCase find an open
    // connection.
    QVERIFY2(m_dm.open(m_db.config(), &error), qPrintable(error));
}

void TestDbSaleStat::chartPointsAndTitle()
{
    using namespace SaleStat;
    // Grouping by lot type, then year, gives four groups: 国有建设用地使用权 2025, 国有建设用地使用权 2026, 房产 2026
    // and 其他 2026.
    const Result r = compute(m_dm, LotType, Year);
    QVERIFY(r.ok);
    // Each label is the two level values joined with no separator.
    const QList<ChartPoint> fees = chartPoints(r.rows, LotType, Year, Fee);
    QCOMPARE(fees.size(), 4);
    QCOMPARE(fees.at(0).label, QStringLiteral("国有建设用地使用权2025"));
    // This is deal one's fees: 1000.10+200.20.
    QCOMPARE(fees.at(0).value, 1200.30);
    QCOMPARE(fees.at(3).label, QStringLiteral("其他2026"));
    // The amount is drawn with two decimals.
    QVERIFY(chartPoints(r.rows, LotType, Year, Amount).at(0).value == 1234.57);
    // Point one is 国有建设用地使用权 2026, which holds only deal two, so its count is 1.
    QCOMPARE(chartPoints(r.rows, LotType, Year, Count).at(1).value, 1.0);

    // A single level drops the 和 and the second bracket.
    QCOMPARE(previewTitle(Year, Quarter), QStringLiteral("按[年度]和[季度]统计的土地成交信息"));
    QCOMPARE(previewTitle(Buyer, NoLevel), QStringLiteral("按[竟得人]统计的土地成交信息"));
    QCOMPARE(previewTitle(LotType, Consignor), QStringLiteral("按[拍品类型]和[提供方]统计的土地成交信息"));
}

QTEST_GUILESS_MAIN(TestDbSaleStat)
#include "tst_db_salestat.moc"
