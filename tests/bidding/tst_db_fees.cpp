// Fee brackets read from the database, the fees a closed lot stores, the fee
// schedule store and the exchange rates, on both engines.
#include "TestDb.h"

#include "bidding/ExchangeRates.h"
#include "bidding/Fees.h"
#include "results/CastRateStore.h"

#include <QtTest>

// Checks fee brackets, deal fees, the fee schedule store and exchange rates against a database
// that init opens before each test and cleanup tears down after it. Rows go into TCastRate through
// bracket() and are read back through Fees and CastRateStore. The exchange rates go through TWHBL
// via ExchangeRates and ReadyWHBL. Failed reads are made by renaming a table away and then back,
// so that later steps in the same test find it again.
class TestDbFees : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void bracketsForReadsMarketZeroByLowerBound();
    void dealFees_data();
    void dealFees();
    void scheduleSavesListsAndDeletes();
    void exchangeRatesLoadZeroAndMissingAs100();
    void failedReadsAreReported();

private:
    // Inserts one TCastRate row and returns its ID; TLCust is always 7.0, and the market kind
    // defaults to 0, the only kind Fees::bracketsFor returns.
    int bracket(int resType, int min, int max, double rate, double rateZR = 0, double bx = 0, double other = 0,
                int marketType = 0);
    // Used only to make reads of a table fail; each caller renames the table back before going on.
    bool renameTable(const QString &from, const QString &to)
    {
        return m_dm.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    }

    TDM m_dm;
    TestDb m_db;
};

int TestDbFees::bracket(int resType, int min, int max, double rate, double rateZR, double bx, double other,
                        int marketType)
{
    return m_dm.insert(QStringLiteral("TCastRate"),
                       {{QStringLiteral("ResType"), resType}, {QStringLiteral("MarketType"), marketType},
                        {QStringLiteral("MinMoney"), min},     {QStringLiteral("MaxMoney"), max},
                        {QStringLiteral("Rate"), rate},        {QStringLiteral("RateZR"), rateZR},
                        {QStringLiteral("BXCust"), bx},        {QStringLiteral("TLCust"), 7.0},
                        {QStringLiteral("OtherCust"), other}});
}

void TestDbFees::bracketsForReadsMarketZeroByLowerBound()
{
    // Entered out of order, with brackets of another type and market kind.
    const int high = bracket(3, 100, Fees::NoUpperBound, 3, 0.5, 0.05, 0.1);
    const int low = bracket(3, 0, 100, 3.5, 1, 0.1, 0.2);
    // Market kind 1 and type 4 rows sit inside type 3's range but must not appear in the list.
    bracket(3, 50, 60, 9, 9, 9, 9, 1);
    bracket(4, 0, 100, 9);

    const auto list = Fees::bracketsFor(m_dm, 3);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).id, low);
    QCOMPARE(list->at(1).id, high);
    QCOMPARE(list->at(1).maxMoney, Fees::NoUpperBound);
    QCOMPARE(list->at(0).rate, 3.5);
    QCOMPARE(list->at(0).rateZR, 1.0);
    QCOMPARE(list->at(0).bxCust, 0.1);
    QCOMPARE(list->at(0).otherCust, 0.2);
    QCOMPARE(list->at(0).tlCust, 7.0);
    // A type with no brackets gives an empty list, not a failed read.
    QVERIFY(Fees::bracketsFor(m_dm, 13)->isEmpty());
}

void TestDbFees::dealFees_data()
{
    QTest::addColumn<int>("resType");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("fixedFee");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("buyerFee");
    QTest::addColumn<double>("buyerRate");
    QTest::addColumn<double>("sellerFee");
    QTest::addColumn<double>("insurance");

    // Cumulative with total 120: buyer 100×3.5% + 20×3% = 4.1, scaled by 10000 to 41000, and the
    // rate is 4.1/120; seller 100×1% + 20×0.5% = 1.1, giving 11000. Insurance is 120×0.05% = 0.06,
    // giving 600, from the single bracket holding 120, even in this style.
    QTest::newRow("cumulative (style 0)") << 3 << 120.0 << 0.0 << 0 << 41000.0 << 4.1 / 120 << 11000.0 << 600.0;
    // Style 1 takes only the bracket holding 120: 120×3% = 3.6, giving 36000 at rate 0.03, and
    // 120×0.5% = 0.6, giving 6000.
    QTest::newRow("one bracket (style 1)") << 3 << 120.0 << 0.0 << 1 << 36000.0 << 0.03 << 6000.0 << 600.0;
    QTest::newRow("any other style is one bracket") << 3 << 120.0 << 0.0 << 2 << 36000.0 << 0.03 << 6000.0 << 600.0;
    // The lot's own fee replaces the commission, whatever the price; the
    // other fees still come from the brackets.
    QTest::newRow("fixed lot fee 5000") << 3 << 120.0 << 5000.0 << 0 << 5000.0 << 0.0 << 0.0 << 600.0;
    // A zero total still pays the fixed fee, but insurance drops to 0.
    QTest::newRow("fixed lot fee on a no-sale") << 3 << 0.0 << 5000.0 << 1 << 5000.0 << 0.0 << 0.0 << 0.0;
    // 0.001 is not above the threshold, so the brackets apply as in style 1.
    QTest::newRow("fixed fee at the threshold does not count") << 3 << 120.0 << 0.001 << 1 << 36000.0 << 0.03
                                                               << 6000.0 << 600.0;
    // Type 5 has no brackets, so every fee is 0 and the call still succeeds.
    QTest::newRow("type without brackets") << 5 << 120.0 << 0.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestDbFees::dealFees()
{
    QFETCH(int, resType);
    QFETCH(double, total);
    QFETCH(double, fixedFee);
    QFETCH(int, style);
    bracket(3, 100, Fees::NoUpperBound, 3, 0.5, 0.05, 0.1);
    bracket(3, 0, 100, 3.5, 1, 0.1, 0.2);

    // The last argument, 200, comes back unchanged as the catalogue fee.
    const auto fees = Fees::dealFees(m_dm, resType, total, fixedFee, style, 200);
    QVERIFY(fees);
    QTEST(fees->commission.buyerFee, "buyerFee");
    QTEST(fees->commission.buyerRate, "buyerRate");
    QTEST(fees->commission.sellerFee, "sellerFee");
    // The seller rate is checked only when the fixed fee applies, because that is when it must be
    // 0.
    if (fixedFee > 0.001)
        QCOMPARE(fees->commission.sellerRate, 0.0);
    QTEST(fees->others.insurance, "insurance");
    QCOMPARE(fees->others.catalogue, 200.0);
}

void TestDbFees::scheduleSavesListsAndDeletes()
{
    // With no brackets yet, the highest upper bound reads as 0, not as a failure.
    QCOMPARE(CastRateStore::maxUpperBound(m_dm, 2, 0), std::optional<qint64>(0));

    Fees::Bracket b;
    b.resType = 2;
    // Parsing "∞" gives NoUpperBound, and the empty field leaves bxCust at 0. An empty return
    // means no error.
    QVERIFY(CastRateStore::parse({QStringLiteral("100"), QStringLiteral("∞"), QStringLiteral("3"),
                                  QStringLiteral("0.5"), QStringLiteral(""), QStringLiteral("1.25")},
                                 b)
                .isEmpty());
    QVERIFY(CastRateStore::save(m_dm, b));
    // Saving a new bracket writes its ID back into b.
    QVERIFY(b.id > 0);
    Fees::Bracket first;
    first.resType = 2;
    first.maxMoney = 100;
    first.rate = 3.5;
    QVERIFY(CastRateStore::save(m_dm, first));
    // A market kind 1 bracket, so the lists and bounds below must tell the kinds apart.
    bracket(2, 0, 50, 1, 0, 0, 0, 1);

    // In order of entry, market kind 0 only; the open bound reads as "∞".
    const auto list = CastRateStore::list(m_dm, 2, 0);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    // b was entered first, so it comes first even though its bounds are higher.
    QCOMPARE(list->at(0).id, b.id);
    QCOMPARE(list->at(0).maxMoney, Fees::NoUpperBound);
    QCOMPARE(list->at(0).otherCust, 1.25);
    QCOMPARE(list->at(0).bxCust, 0.0);
    // The SQL from listQuery also yields the display column MaxMoneyText, where the open bound
    // reads as "∞".
    const CastRateStore::Query q = CastRateStore::listQuery(2, 0);
    auto rows = m_dm.select(q.sql, q.params);
    QVERIFY(rows);
    QStringList shown;
    while (rows->next())
        shown << rows->value(QStringLiteral("MaxMoneyText")).toString();
    QCOMPARE(shown, (QStringList{QStringLiteral("∞"), QStringLiteral("100")}));
    QCOMPARE(CastRateStore::maxUpperBound(m_dm, 2, 0), std::optional<qint64>(Fees::NoUpperBound));
    // Each market kind has its own highest bound: NoUpperBound for kind 0 and 50 for kind 1.
    QCOMPARE(CastRateStore::maxUpperBound(m_dm, 2, 1), std::optional<qint64>(50));

    // An edit writes in place and leaves TLCust alone.
    m_dm.exec(QStringLiteral("update TCastRate set TLCust=4 where ID=?"), {first.id});
    first.rate = 2;
    QVERIFY(CastRateStore::save(m_dm, first));
    bool failed = true;
    const auto again = CastRateStore::load(m_dm, first.id, &failed);
    QVERIFY(!failed && again);
    QCOMPARE(again->rate, 2.0);
    QCOMPARE(again->tlCust, 4.0);
    // A missing ID gives no bracket with failed false, which is how a missing row differs from a
    // failed read.
    QVERIFY(!CastRateStore::load(m_dm, 9999, &failed) && !failed);

    QVERIFY(CastRateStore::remove(m_dm, first.id));
    // A second remove finds no row and reports false.
    QVERIFY(!CastRateStore::remove(m_dm, first.id));
    // A bracket another desk deleted cannot be saved over.
    QVERIFY(!CastRateStore::save(m_dm, first));
    QCOMPARE(CastRateStore::list(m_dm, 2, 0)->size(), 1);
}

void TestDbFees::exchangeRatesLoadZeroAndMissingAs100()
{
    // With TWHBL empty, readStored reports no row, and ReadyWHBL overwrites 1, 2, 3 with 100.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWHBL")));
    auto stored = ExchangeRates::readStored(m_dm);
    QVERIFY(stored && !stored->present);
    Rates rates{1, 2, 3};
    QVERIFY(ReadyWHBL(m_dm, rates));
    QCOMPARE(rates.usd, 100.0);
    QCOMPARE(rates.hkd, 100.0);
    QCOMPARE(rates.eur, 100.0);

    // The first save appends the row, the next writes it in place.
    QVERIFY(ExchangeRates::saveStored(m_dm, 690.5, 0, 780.25));
    QVERIFY(ExchangeRates::saveStored(m_dm, 690.5, 0, 780.2));
    // The two saves leave exactly one row.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TWHBL")), QStringLiteral("1"));
    stored = ExchangeRates::readStored(m_dm);
    QVERIFY(stored && stored->present);
    // HKD is stored as 0, yet ReadyWHBL turns it into 100 below.
    QCOMPARE(stored->hkd, 0.0);
    QCOMPARE(stored->eur, 780.2);
    QVERIFY(ReadyWHBL(m_dm, rates));
    QCOMPARE(rates.usd, 690.5);
    QCOMPARE(rates.hkd, 100.0);
    QCOMPARE(rates.eur, 780.2);
    // 6905 / 690.5 × 100 = 1000; at rate 100 the amount stays 6905.
    QCOMPARE(ExchangeRates::toForeign(6905, rates.usd), 1000.0);
    QCOMPARE(ExchangeRates::toForeign(6905, rates.hkd), 6905.0);
}

void TestDbFees::failedReadsAreReported()
{
    bracket(3, 0, 100, 3.5);
    QVERIFY(renameTable(QStringLiteral("TCastRate"), QStringLiteral("TCastRateGone")));
    QString error;
    // A failed read returns nothing and fills the error text.
    QVERIFY(!Fees::bracketsFor(m_dm, 3, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!Fees::dealFees(m_dm, 3, 120, 0, 0, 200, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!CastRateStore::list(m_dm, 3, 0));
    bool failed = false;
    // Here failed is set, unlike the missing-ID case above.
    QVERIFY(!CastRateStore::load(m_dm, 1, &failed));
    QVERIFY(failed);
    QVERIFY(!CastRateStore::maxUpperBound(m_dm, 3, 0));
    QVERIFY(renameTable(QStringLiteral("TCastRateGone"), QStringLiteral("TCastRate")));

    // The desk keeps the rates it had when the table cannot be read.
    QVERIFY(renameTable(QStringLiteral("TWHBL"), QStringLiteral("TWHBLGone")));
    Rates rates{650, 90, 700};
    // On a failed read ReadyWHBL returns false and leaves the desk's rates as they were.
    QVERIFY(!ReadyWHBL(m_dm, rates));
    QCOMPARE(rates.usd, 650.0);
    QCOMPARE(rates.hkd, 90.0);
    QCOMPARE(rates.eur, 700.0);
    QVERIFY(!ExchangeRates::readStored(m_dm));
    QVERIFY(!ExchangeRates::saveStored(m_dm, 1, 2, 3));
    QVERIFY(renameTable(QStringLiteral("TWHBLGone"), QStringLiteral("TWHBL")));
}

QTEST_GUILESS_MAIN(TestDbFees)
#include "tst_db_fees.moc"
