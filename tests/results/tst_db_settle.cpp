// Settling an announcement on a real database: who is listed, the deals of
// a buyer and of a consignor with their amounts to the fen, the fee
// adjustments with their audit rows, paging onto forms and the texts of the
// printed statement.
#include "TestDb.h"

#include "app/AuditTrail.h"
#include "app/RecordTableModel.h"
#include "results/SettleStore.h"

#include <QtTest>

using namespace SettleStore;

// Slots run in the order they are declared, over the fixture from initTestCase. Slots that write
// do so inside a DbTransaction that they roll back, so later slots still see A001's catalogue fee
// of 300 and commission of 27561.70.
class TestDbSettle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void buyerPartiesAndDeals();
    void sellerPartiesAndDeals();
    void deletedBuyerAndLot();
    void paging_data();
    void paging();
    void pageTotalsAddUpTheShownRows();
    void adjustmentsWriteTheirAuditRows();
    void catalogueFeeOverAMissingDealSavesNothing();
    void statementTexts();

private:
    int lot(int pub, const QString &code, int consignor, int state = 2);
    int deal(int pub, int resId, int saleType, int paddle, int buyer, double totalWan, double fee = 0);
    QList<QSqlRecord> deals(Side side, int pub, int party);
    QStringList column(const QList<QSqlRecord> &rows, const char *field);

    TDM m_dm;
    TestDb m_db;
    // These stay -1 until initTestCase inserts the two announcements.
    int m_pubA = -1, m_pubB = -1;
    int m_wang = -1, m_jia = -1, m_yi = -1;
    // Numbers the bills as 2026-0001, 2026-0002 and so on, in the order deal() is called.
    int m_bills = 0;
};

void TestDbSettle::initTestCase()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // This title is the text that statementTexts expects back as Text3.
    m_pubA = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-07")},
                                                      {QStringLiteral("PubTitle"), QStringLiteral("七月土地拍卖会")}});
    m_pubB = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-08")}});
    m_wang = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("王建国")},
                                                  {QStringLiteral("UserType"), 0}});
    m_jia = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲国资公司")},
                                                 {QStringLiteral("UserType"), 1}});
    m_yi = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("乙物业")},
                                                {QStringLiteral("UserType"), 1}});
    // Paddle 8 wins three lots of A (entered out of code order) and one of B;
    // a fourth deal of A was given up. 乙's only lot passed.
    const int a3 = lot(m_pubA, QStringLiteral("A003"), m_jia);
    const int a1 = lot(m_pubA, QStringLiteral("A001"), m_jia);
    const int a2 = lot(m_pubA, QStringLiteral("A002"), m_jia);
    // A004 is stored with SaleStu 0 and A005 with 3. The other lots take the default of 2.
    const int a4 = lot(m_pubA, QStringLiteral("A004"), m_jia, 0);
    const int a5 = lot(m_pubA, QStringLiteral("A005"), m_yi, 3);
    const int b1 = lot(m_pubB, QStringLiteral("B001"), m_jia);
    // 12.3456 wan is 123456 yuan, so with the fee of 6172.80 the buyer's TotalA is 129628.80.
    deal(m_pubA, a3, 1, 8, m_wang, 12.3456, 6172.80);
    deal(m_pubA, a1, 1, 8, m_wang, 55.1234, 27561.70);
    deal(m_pubA, a2, 1, 8, m_wang, 0.0101, 5.05);
    // SaleType 3 is the given-up deal, which both buyer and seller reads must leave out.
    deal(m_pubA, a4, 3, 8, m_wang, 99, 100);
    // The no-sale has paddle and buyer -1. 乙 is still listed as a seller party with no deals.
    deal(m_pubA, a5, 2, -1, -1, 0);
    // The same paddle in announcement B. Reads are per announcement, so B's deal never shows under
    // A.
    deal(m_pubB, b1, 1, 8, m_wang, 1, 500);
    // Consignor fees of the seller side.
    QVERIFY(m_dm.exec(QStringLiteral("Update TSaleSuccess Set PRVCustTotal=1000.10, BXCust=20.02, TLCust=300, "
                                     "OtherCust=0.03 where ResID=?"),
                      {a1}));
}

void TestDbSettle::cleanupTestCase()
{
    m_db.tearDown();
}

int TestDbSettle::lot(int pub, const QString &code, int consignor, int state)
{
    // ResName is 地块 followed by the code. deletedBuyerAndLot expects it to read back null once the
    // lot row is deleted.
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), QStringLiteral("地块") + code},
                                                {QStringLiteral("ProvID"), consignor},
                                                {QStringLiteral("Unit"), QStringLiteral("平方米")},
                                                {QStringLiteral("SaleStu"), state}});
}

int TestDbSettle::deal(int pub, int resId, int saleType, int paddle, int buyer, double totalWan, double fee)
{
    // The lot code is copied into the deal when it is written, so it stays readable even after the
    // lot row is gone.
    const QString code = m_dm.GetDataBySQL(QStringLiteral("Select ResCode from TRes where ID=?"), {resId});
    // DvpName is a constant unlike any TBuy name. A read showing 王建国 therefore took the current
    // buyer row, while one showing 成交时的名称 fell back to the stored name. Seller fees start at 0;
    // initTestCase then sets A001's.
    const int id = m_dm.insert(
        QStringLiteral("TSaleSuccess"),
        {{QStringLiteral("BillID"), QStringLiteral("2026-%1").arg(++m_bills, 4, 10, QLatin1Char('0'))},
         {QStringLiteral("PubID"), pub},
         {QStringLiteral("ResID"), resId},
         {QStringLiteral("ResCode"), code},
         {QStringLiteral("SaleType"), saleType},
         {QStringLiteral("HpCode"), paddle},
         {QStringLiteral("DvpID"), buyer},
         {QStringLiteral("DvpName"), QStringLiteral("成交时的名称")},
         {QStringLiteral("Total"), totalWan},
         {QStringLiteral("DVPCustTotal"), fee},
         {QStringLiteral("PRVCustTotal"), 0},
         {QStringLiteral("BXCust"), 0},
         {QStringLiteral("TLCust"), 0},
         {QStringLiteral("OtherCust"), 0},
         {QStringLiteral("OcrTime"), QDateTime(QDate(2026, 7, 18), QTime(10, 0))}});
    // An ID of zero or less is a failed write. The run stops, since every slot counts these deals.
    if (id <= 0)
        qFatal("deal not written: %s", qPrintable(m_dm.lastError()));
    return id;
}

QList<QSqlRecord> TestDbSettle::deals(Side side, int pub, int party)
{
    QString error;
    const auto rows = readDeals(m_dm, side, pub, party, &error);
    if (!rows)
        qWarning("%s", qPrintable(error));
    // A failed read logs the error and yields an empty list to the caller.
    return rows.value_or(QList<QSqlRecord>());
}

QStringList TestDbSettle::column(const QList<QSqlRecord> &rows, const char *field)
{
    QStringList out;
    for (const QSqlRecord &r : rows)
        out << r.value(QString::fromLatin1(field)).toString();
    return out;
}

static QStringList partyValues(TDM &dm, Side side, int pub, const char *field)
{
    const Query q = partiesQuery(side, pub);
    auto rows = dm.select(q.sql, q.params);
    QStringList out;
    // A failed select leaves the list empty instead of stopping the test.
    while (rows && rows->next())
        out << rows->value(QString::fromLatin1(field)).toString();
    return out;
}

void TestDbSettle::buyerPartiesAndDeals()
{
    // The no-sale's paddle -1 is not listed; only paddle 8 is.
    QCOMPARE(partyValues(m_dm, Buyer, m_pubA, "HPCode"), QStringList{QStringLiteral("8")});
    // Rows come back in ResCode order, although the deals were entered as A003, A001, A002.
    const QList<QSqlRecord> rows = deals(Buyer, m_pubA, 8);
    // The given-up deal is not settled; B's deal belongs to B.
    QCOMPARE(column(rows, "ResCode"), (QStringList{QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A003")}));
    QCOMPARE(column(rows, "DvpName").first(), QStringLiteral("王建国"));
    QCOMPARE(column(rows, "PubCode").first(), QStringLiteral("JC2026-07"));
    QCOMPARE(column(rows, "Unit").first(), QStringLiteral("平方米"));
    // Price in yuan and price plus commission, to the fen.
    QCOMPARE(rows.at(0).value(QStringLiteral("TotalB")).toDouble(), 551234.0);
    QCOMPARE(rows.at(0).value(QStringLiteral("TotalA")).toDouble(), 578795.70);
    // 0.0101 wan is 101 yuan, and adding the 5.05 fee gives 106.05.
    QCOMPARE(rows.at(1).value(QStringLiteral("TotalB")).toDouble(), 101.0);
    QCOMPARE(rows.at(1).value(QStringLiteral("TotalA")).toDouble(), 106.05);
    QCOMPARE(rows.at(2).value(QStringLiteral("TotalA")).toDouble(), 129628.80);
    QCOMPARE(deals(Buyer, m_pubB, 8).size(), 1);
    // No deal in A carries paddle 9.
    QVERIFY(deals(Buyer, m_pubA, 9).isEmpty());
}

void TestDbSettle::sellerPartiesAndDeals()
{
    // 乙 had a lot in the announcement: listed, with nothing to settle.
    QCOMPARE(partyValues(m_dm, Seller, m_pubA, "Name"), (QStringList{QStringLiteral("乙物业"), QStringLiteral("甲国资公司")}));
    // 乙's only lot passed, so it is listed but has nothing to settle.
    QVERIFY(deals(Seller, m_pubA, m_yi).isEmpty());
    const QList<QSqlRecord> rows = deals(Seller, m_pubA, m_jia);
    // The seller side leaves out the given-up A004, and B001 belongs to the other announcement.
    QCOMPARE(column(rows, "ResCode"), (QStringList{QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A003")}));
    // 551234 − 1000.10 − 20.02 − 300 − 0.03
    QCOMPARE(rows.at(0).value(QStringLiteral("TotalA")).toDouble(), 549913.85);
    // A002 carries no consignor fees, so its net equals its 101 yuan price.
    QCOMPARE(rows.at(1).value(QStringLiteral("TotalA")).toDouble(), 101.0);
}

void TestDbSettle::deletedBuyerAndLot()
{
    DbTransaction tx(m_dm); // rolled back at the end: the fixture stays whole
    const int gone = lot(m_pubA, QStringLiteral("A009"), m_jia);
    const int buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("已删除")}});
    // Paddle 12 with 2 wan and a fee of 10 gives TotalA = 20000+10 = 20010.
    deal(m_pubA, gone, 1, 12, buyer, 2, 10);
    // Both the buyer and the lot are deleted after the deal is stored, so the read must work from
    // the deal row alone.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TBuy where ID=?"), {buyer}));
    QVERIFY(m_dm.exec(QStringLiteral("delete from TRes where ID=?"), {gone}));
    // The paddle still settles, under the name the deal was made with.
    QVERIFY(partyValues(m_dm, Buyer, m_pubA, "HPCode").contains(QStringLiteral("12")));
    const QList<QSqlRecord> rows = deals(Buyer, m_pubA, 12);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("DvpName")).toString(), QStringLiteral("成交时的名称"));
    // The lot's name is gone with its row, while the deal still lists.
    QVERIFY(rows.first().value(QStringLiteral("ResName")).isNull());
    QCOMPARE(rows.first().value(QStringLiteral("TotalA")).toDouble(), 20010.0);
    // Undoes the inserts and deletes, so paddle 12 never reaches the slots that follow.
    tx.rollback();
}

namespace {
// Builds n rows with IDs 1..n, codes L001.., and TotalA = i × 100.01. The positions in emptyAt get
// a null code, like the blank lines of a form.
QList<QSqlRecord> codedRows(int n, const QList<int> &emptyAt = {})
{
    QList<QSqlRecord> rows;
    for (int i = 1; i <= n; ++i) {
        // Three-digit padding makes rows 21 and 42 read L021 and L042.
        const QString code = emptyAt.contains(i) ? QString() : QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
        rows << RecordTableModel::makeRecord({QStringLiteral("ID"), QStringLiteral("ResCode"), QStringLiteral("TotalA")},
                                             {i, code, i * 100.01});
    }
    return rows;
}
QList<int> idsOf(const QList<QSqlRecord> &rows)
{
    QList<int> out;
    for (const QSqlRecord &r : rows)
        out << r.value(QStringLiteral("ID")).toInt();
    return out;
}
// Inclusive at both ends: range(43, 45) is 43, 44, 45.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}
} // namespace

void TestDbSettle::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QList<int>>("emptyCodes");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("breaks");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("shown");
    // 45 rows at 21 a page make 3 pages, 21+21+3. The break codes are the codes of the last row of
    // each full page, rows 21 and 42.
    const QStringList b2142{QStringLiteral("L021"), QStringLiteral("L042")};
    QTest::newRow("45 at 21: page 1") << 45 << 21 << QList<int>{} << 3 << b2142 << 0 << range(1, 21);
    QTest::newRow("45 at 21: page 2") << 45 << 21 << QList<int>{} << 3 << b2142 << 1 << range(22, 42);
    QTest::newRow("45 at 21: page 3") << 45 << 21 << QList<int>{} << 3 << b2142 << 2 << range(43, 45);
    // A single full page still yields its last code as a break. A page that is not filled, as in
    // the next row, yields none.
    QTest::newRow("exactly one page") << 21 << 21 << QList<int>{} << 1 << QStringList{QStringLiteral("L021")} << 0
                                      << range(1, 21);
    QTest::newRow("page larger than the list") << 5 << 22 << QList<int>{} << 1 << QStringList{} << 0 << range(1, 5);
    // An empty list still counts as one page.
    QTest::newRow("no rows") << 0 << 21 << QList<int>{} << 1 << QStringList{} << 0 << QList<int>{};
    // Rows without a lot code (the blank lines of a form) show on every page.
    QList<int> page2 = range(22, 42);
    // Row 3 has a blank code, so it heads page 2, ahead of rows 22..42. Page 1 still holds it
    // within 1..21.
    page2.prepend(3);
    QTest::newRow("empty code on page 2") << 45 << 21 << QList<int>{3} << 3 << b2142 << 1 << page2;
    // Page index 7 is past the end, and falls back to the third page.
    QTest::newRow("a page past the end is the last") << 45 << 21 << QList<int>{} << 3 << b2142 << 7 << range(43, 45);
}

void TestDbSettle::paging()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(QList<int>, emptyCodes);
    QFETCH(int, pages);
    QFETCH(QStringList, breaks);
    QFETCH(int, page);
    QFETCH(QList<int>, shown);
    const QList<QSqlRecord> list = codedRows(rows, emptyCodes);
    // Paging is worked out once. pageRows then picks the page by its zero-based index.
    const Paging p = SettleStore::paging(list, perPage);
    QCOMPARE(p.pages, pages);
    QCOMPARE(p.breakCodes, breaks);
    QCOMPARE(idsOf(pageRows(list, p, page)), shown);
}

void TestDbSettle::pageTotalsAddUpTheShownRows()
{
    // The footer of a page is the sum of its rows as shown, to the fen: the
    // figures of the stored rows read back through the same computation.
    RecordTableModel model;
    model.setColumns(dealColumns(Buyer));
    const QList<QSqlRecord> all = deals(Buyer, m_pubA, 8);
    model.setRecords(all);
    // 578795.70+106.05+129628.80 = 708530.55, shown with thousands separators.
    QCOMPARE(model.footerText(ColTotal), QStringLiteral("708,530.55"));
    // 551234+101+123456 = 674791 yuan.
    QCOMPARE(model.footerText(ColPrice), QStringLiteral("674,791.00"));
    // 27561.70+5.05+6172.80 = 33739.55.
    QCOMPARE(model.footerText(ColCommission), QStringLiteral("33,739.55"));
    // The buyer column's footer holds the row count.
    QCOMPARE(model.footerText(ColBuyer), QStringLiteral("共3条"));
    // 45 rows of 100.01 × i at 21 a page: page 3 holds 43..45.
    RecordTableModel paged;
    paged.setColumns(dealColumns(Buyer));
    const QList<QSqlRecord> list = codedRows(45);
    // Index 2 is the third page, rows 43..45.
    paged.setRecords(pageRows(list, SettleStore::paging(list, 21), 2));
    QCOMPARE(paged.footerText(ColTotal), QStringLiteral("13,201.32")); // (43+44+45) × 100.01
}

void TestDbSettle::adjustmentsWriteTheirAuditRows()
{
    // By code order, row 0 is A001 and row 1 is A002.
    const QList<QSqlRecord> rows = deals(Buyer, m_pubA, 8);
    const int first = rows.at(0).value(QStringLiteral("ID")).toInt();
    const int second = rows.at(1).value(QStringLiteral("ID")).toInt();
    const int resId = rows.at(0).value(QStringLiteral("ResID")).toInt();
    DbTransaction outer(m_dm); // the fixture is restored at the end

    // The new commission replaces the old one: 551234+27000.50 = 578234.50.
    QVERIFY(setBuyerCommission(m_dm, first, 27000.5).ok);
    QCOMPARE(deals(Buyer, m_pubA, 8).at(0).value(QStringLiteral("TotalA")).toDouble(), 578234.50);

    // Both deals go in one call.
    QVERIFY(setCatalogueFee(m_dm, {first, second}, 150).ok);
    // The first two seller rows are the same two deals, A001 and A002.
    for (const QSqlRecord &r : deals(Seller, m_pubA, m_jia).mid(0, 2))
        QCOMPARE(r.value(QStringLiteral("TLCust")).toDouble(), 150.0);

    // These four figures replace all of A001's seller fees, including the catalogue fee of 150
    // just set.
    ConsignorFees f;
    f.commission = 2000;
    f.insurance = 1.5;
    f.catalogue = 200;
    f.other = 0.25;
    QVERIFY(setConsignorFees(m_dm, first, f).ok);
    const std::optional<ConsignorFees> back = readConsignorFees(m_dm, first);
    QVERIFY(back);
    QCOMPARE(back->commission, 2000.0);
    QCOMPARE(back->other, 0.25);
    // 551234 − 2000 − 1.5 − 200 − 0.25 = 549032.25.
    QCOMPARE(deals(Seller, m_pubA, m_jia).at(0).value(QStringLiteral("TotalA")).toDouble(), 549032.25);

    // Looks up A001's lot. It expects one entry per adjustment, in the order they were written.
    const auto trail = AuditTrail::forLot(m_dm, resId);
    QVERIFY(trail);
    QStringList actions;
    for (const AuditTrail::Entry &e : *trail)
        actions << e.action;
    QCOMPARE(actions, (QStringList{QStringLiteral("调整佣金"), QStringLiteral("批量调整图录费"), QStringLiteral("委托方费用调整")}));
    // Values are recorded with two decimals, so 27000.5 reads back as 27000.50.
    QCOMPARE(trail->at(0).oldValue, QStringLiteral("27561.70"));
    QCOMPARE(trail->at(0).newValue, QStringLiteral("27000.50"));
    QVERIFY(trail->at(2).newValue.contains(QStringLiteral("2000.00")));
    // Restores A001's commission and fees for the slots that follow.
    outer.rollback();
}

void TestDbSettle::catalogueFeeOverAMissingDealSavesNothing()
{
    const QList<QSqlRecord> rows = deals(Seller, m_pubA, m_jia);
    const int first = rows.at(0).value(QStringLiteral("ID")).toInt();
    // Another desk removed the second deal meanwhile.
    const Result r = setCatalogueFee(m_dm, {first, 999999}, 77);
    // The whole batch is refused: A001's catalogue fee is still the 300 from initTestCase.
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("存储数据过程中出现错误！"));
    QCOMPARE(deals(Seller, m_pubA, m_jia).at(0).value(QStringLiteral("TLCust")).toDouble(), 300.0);
    // A single missing deal is refused too. The consignor fee refusal carries its own message
    // text.
    QVERIFY(!setBuyerCommission(m_dm, 999999, 1).ok);
    QCOMPARE(setConsignorFees(m_dm, 999999, {}).message, QStringLiteral("存储数据发生错误！"));
}

void TestDbSettle::statementTexts()
{
    RecordTableModel model;
    model.setColumns(dealColumns(Seller));
    const QList<QSqlRecord> rows = deals(Seller, m_pubA, m_jia);
    model.setRecords(rows);
    StatementFacts facts;
    facts.pubTitle = QStringLiteral("七月土地拍卖会");
    facts.partyName = QStringLiteral("甲国资公司");
    facts.today = QDate(2026, 7, 20);
    // The footers are copied in model column order, so they can be indexed by ColTotal and the
    // other column constants.
    for (int c = 0; c < model.columnCount(); ++c)
        facts.footers << model.footerText(c);
    QHash<QString, QString> t = SettleStore::statementTexts(Seller, facts, rows);
    QCOMPARE(t.value(QStringLiteral("Text3")), QStringLiteral("七月土地拍卖会"));
    QCOMPARE(t.value(QStringLiteral("Text5")), rows.first().value(QStringLiteral("BillID")).toString());
    QCOMPARE(t.value(QStringLiteral("Text9")), QStringLiteral("甲国资公司"));
    QCOMPARE(t.value(QStringLiteral("Text26")), QStringLiteral("2026-07-20"));
    // The price total: 551234+101+123456.
    QCOMPARE(t.value(QStringLiteral("Text14")), QStringLiteral("674,791.00"));
    QCOMPARE(t.value(QStringLiteral("Text16")), QStringLiteral("1,000.10"));
    QCOMPARE(t.value(QStringLiteral("Text29")), QStringLiteral("20.02"));
    QCOMPARE(t.value(QStringLiteral("Text30")), QStringLiteral("300.00"));
    QCOMPARE(t.value(QStringLiteral("Text31")), QStringLiteral("0.03"));
    // The seller's net: 549913.85+101+123456 = 673470.85.
    QCOMPARE(t.value(QStringLiteral("Text17")), QStringLiteral("673,470.85"));
    // This is the net of Text17 written out in capitals.
    QCOMPARE(t.value(QStringLiteral("Text24")), QStringLiteral("陆拾柒万叁仟肆佰柒拾元零捌角伍分整"));
    // The seller statement carries no paddle text.
    QVERIFY(!t.contains(QStringLiteral("Text25")));

    // The buyer's: the paddle and the buyer of the first row; a total of 0
    // leaves the template's capitals alone.
    facts.paddle = 8;
    // Overwrites only the total footer; the other footers keep their seller values.
    facts.footers[ColTotal] = QStringLiteral("0.00");
    t = SettleStore::statementTexts(Buyer, facts, rows);
    QCOMPARE(t.value(QStringLiteral("Text25")), QStringLiteral("8"));
    // The buyer name comes from the first row's buyer, not from facts.partyName, which is still
    // 甲国资公司.
    QCOMPARE(t.value(QStringLiteral("Text9")), QStringLiteral("王建国"));
    QVERIFY(!t.contains(QStringLiteral("Text24")));
    // The buyer statement leaves out the consignor fee texts.
    QVERIFY(!t.contains(QStringLiteral("Text29")));

    // Blank lines up to the form, never past it.
    QCOMPARE(padToForm(rows, 24).size(), 24);
    QVERIFY(padToForm(rows, 24).last().value(QStringLiteral("ResCode")).isNull());
    // Thirty rows stay thirty: padding never cuts rows.
    QCOMPARE(padToForm(codedRows(30), 24).size(), 30);
    // Each side's form has its own line count: 21 for the buyer and 22 for the seller.
    QCOMPARE(reportForm(Buyer, true).lines, 21);
    QCOMPARE(reportForm(Seller, true).lines, 22);
}

QTEST_GUILESS_MAIN(TestDbSettle)
#include "tst_db_settle.moc"
