// The fee computations on fixed bracket lists: the two commission methods,
// the insurance and other fees, and the catalogue fee; and the checks of the
// bracket editor's fields.
#include "app/TextUtil.h"
#include "bidding/Fees.h"
#include "results/CastRateStore.h"

#include <QtTest>

namespace {

using Fees::Bracket;

// Fills every field the fee code reads; the trailing rates default to 0, so a fixture that gives
// only two rates charges no insurance or other fee.
Bracket bracket(int min, int max, double rate, double rateZR = 0, double bx = 0, double other = 0)
{
    Bracket b;
    b.minMoney = min;
    b.maxMoney = max;
    b.rate = rate;
    b.rateZR = rateZR;
    b.bxCust = bx;
    b.otherCust = other;
    b.tlCust = 9; // kept in the table, read by nobody
    return b;
}

// Fixtures by name, each by ascending lower bound.
QVector<Bracket> fixture(const QString &name)
{
    // Rates are percentages and fees come out at 10000 times the share of the price. So in
    // "worked" at 120 the cumulative buyer's fee is 100×3.5% + 20×3% = 4.1, that is 41000.
    if (name == QLatin1String("worked"))
        return {bracket(0, 100, 3.5, 1, 0.1, 0.2), bracket(100, Fees::NoUpperBound, 3, 0.5, 0.05, 0.1)};
    if (name == QLatin1String("capped"))
        return {bracket(0, 100, 3.5, 1, 0.1, 0.2), bracket(100, 500, 3, 0.5, 0.05, 0.1)};
    if (name == QLatin1String("gap"))
        return {bracket(0, 50, 2, 1), bracket(80, Fees::NoUpperBound, 1, 0.5)};
    if (name == QLatin1String("overlap"))
        return {bracket(0, 100, 2, 1), bracket(50, Fees::NoUpperBound, 1, 0.5)};
    // Any other name, such as "none", yields an empty list.
    return {};
}

} // namespace

class TestFees : public QObject
{
    Q_OBJECT
private slots:
    void computations_data();
    void computations();
    void bothMethodsAgreeWithinTheFirstBracket();
    void bracketEntryChecks_data();
    void bracketEntryChecks();
};

void TestFees::computations_data()
{
    QTest::addColumn<QString>("brackets");
    QTest::addColumn<double>("total");
    // Cumulative method: buyer's fee, buyer's rate, consignor's fee, consignor's rate.
    QTest::addColumn<double>("ljFee");
    QTest::addColumn<double>("ljRate");
    QTest::addColumn<double>("ljSellerFee");
    QTest::addColumn<double>("ljSellerRate");
    // One-bracket method: the same four.
    QTest::addColumn<double>("oneFee");
    QTest::addColumn<double>("oneRate");
    QTest::addColumn<double>("oneSellerFee");
    QTest::addColumn<double>("oneSellerRate");
    QTest::addColumn<double>("insurance");
    QTest::addColumn<double>("other");

    // One-bracket method at 120: 120×3% = 3.6, so 36000 at rate 0.03. Consignor: 120×0.5% = 0.6,
    // so 6000. Insurance and other use the chosen bracket's 0.05% and 0.1%, giving 600 and 1200.
    QTest::newRow("worked example 120") << "worked" << 120.0 << 41000.0 << 4.1 / 120 << 11000.0 << 1.1 / 120
                                        << 36000.0 << 0.03 << 6000.0 << 0.005 << 600.0 << 1200.0;
    // On a lower bound the bracket below charges (the captions read ">=", the
    // comparison is strict); the consignor's fee of the one-bracket method
    // still uses that bracket's RateZR at its upper bound.
    QTest::newRow("price on a lower bound") << "worked" << 100.0 << 35000.0 << 0.035 << 10000.0 << 0.01 << 35000.0
                                            << 0.035 << 10000.0 << 0.01 << 1000.0 << 2000.0;
    // Cumulative: 3.5 + 0.5×3% = 3.515, so 35150. One bracket: 100.5×3% = 3.015, so 30150.
    QTest::newRow("just above a lower bound") << "worked" << 100.5 << 35150.0 << 3.515 / 100.5 << 10025.0
                                              << 1.0025 / 100.5 << 30150.0 << 0.03 << 5025.0 << 0.005 << 502.5
                                              << 1005.0;
    // Above the highest upper bound: full widths only for the cumulative
    // method, the highest bracket on the whole price for the others.
    QTest::newRow("above the highest bracket") << "capped" << 600.0 << 155000.0 << 15.5 / 600 << 30000.0
                                               << 3.0 / 600 << 180000.0 << 0.03 << 30000.0 << 0.005 << 3000.0
                                               << 6000.0;
    // A zero price gives rates of 0, not a division of zero by zero.
    QTest::newRow("price 0") << "worked" << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                             << 0.0;
    QTest::newRow("no brackets") << "none" << 120.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                 << 0.0 << 0.0;
    // A gap charges nothing; the last qualifying bracket decides the others.
    QTest::newRow("gap between brackets") << "gap" << 100.0 << 12000.0 << 0.012 << 6000.0 << 0.006 << 10000.0
                                          << 0.01 << 5000.0 << 0.005 << 0.0 << 0.0;
    // At 60 the bracket from 80 does not qualify. The cumulative method charges 50×2% = 1 (10000),
    // while the one-bracket method charges 60×2% = 1.2 (12000) from the bracket 0–50.
    QTest::newRow("price inside a gap") << "gap" << 60.0 << 10000.0 << 1.0 / 60 << 5000.0 << 0.5 / 60 << 12000.0
                                        << 0.02 << 6000.0 << 0.01 << 0.0 << 0.0;
    // Overlapping brackets each charge their slice in full.
    QTest::newRow("overlapping brackets") << "overlap" << 120.0 << 27000.0 << 2.7 / 120 << 13500.0 << 1.35 / 120
                                          << 12000.0 << 0.01 << 6000.0 << 0.005 << 0.0 << 0.0;
}

// Each row runs all three computations on the same list and price, so one fixture checks the two
// commission methods against each other.
void TestFees::computations()
{
    QFETCH(QString, brackets);
    QFETCH(double, total);
    const QVector<Bracket> list = fixture(brackets);

    const Fees::Commission lj = Fees::GetServerCustLJ(list, total);
    QTEST(lj.buyerFee, "ljFee");
    QTEST(lj.buyerRate, "ljRate");
    QTEST(lj.sellerFee, "ljSellerFee");
    QTEST(lj.sellerRate, "ljSellerRate");

    const Fees::Commission one = Fees::GetServerCust(list, total);
    QTEST(one.buyerFee, "oneFee");
    QTEST(one.buyerRate, "oneRate");
    QTEST(one.sellerFee, "oneSellerFee");
    QTEST(one.sellerRate, "oneSellerRate");

    // The insurance and other fees follow the bracket the one-bracket method picks. At exactly 100
    // the "worked" row uses the lower bracket's 0.1% and 0.2%.
    const Fees::Others others = Fees::GetOtherCust(list, total, 300);
    QTEST(others.insurance, "insurance");
    QTEST(others.other, "other");
    // The catalogue fee is the fixed default, whatever the price and brackets.
    QCOMPARE(others.catalogue, 300.0);
}

// Below 100 only the first bracket applies, so the cumulative slice is the whole price and both
// methods charge 3.5% on it. 99.9999 stays under the strict upper bound.
void TestFees::bothMethodsAgreeWithinTheFirstBracket()
{
    const QVector<Bracket> list = fixture(QStringLiteral("worked"));
    for (double total : {0.0001, 1.0, 57.25, 99.9999}) {
        const Fees::Commission lj = Fees::GetServerCustLJ(list, total);
        const Fees::Commission one = Fees::GetServerCust(list, total);
        QCOMPARE(lj.buyerFee, one.buyerFee);
        // The returned rates are fractions: 3.5 in the bracket reads back as 0.035.
        QCOMPARE(lj.buyerRate, 0.035);
        QCOMPARE(one.sellerRate, 0.01);
    }
}

// An empty refusal means the entry is accepted. Only then are the stored bounds compared, so
// refused rows carry 0, 0.
void TestFees::bracketEntryChecks_data()
{
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("storedMin");
    QTest::addColumn<int>("storedMax");

    const QString order = CastRateStore::msgBoundsOrder();
    const QString rate = CastRateStore::msgRateRequired();
    const QString large = CastRateStore::msgBoundTooLarge();
    QTest::newRow("ordinary bracket") << "0" << "100" << "3.50" << QString() << 0 << 100;
    // "∞" as the upper bound stores NoUpperBound.
    QTest::newRow("open upper bound") << "100" << "∞" << "3" << QString() << 100 << Fees::NoUpperBound;
    QTest::newRow("equal bounds") << "100" << "100" << "3" << order << 0 << 0;
    QTest::newRow("upper below lower") << "100" << "50" << "3" << order << 0 << 0;
    // A blank upper bound reads as 0, which is below 100, so the order check refuses it.
    QTest::newRow("blank upper is 0") << "100" << "" << "3" << order << 0 << 0;
    // A rate of 0.00 would be refused too, but the bounds refusal is the one returned.
    QTest::newRow("bounds checked before the rate") << "100" << "50" << "0.00" << order << 0 << 0;
    QTest::newRow("zero buyer's rate") << "0" << "100" << "0.00" << rate << 0 << 0;
    QTest::newRow("blank buyer's rate") << "0" << "100" << "" << rate << 0 << 0;
    QTest::newRow("largest 32-bit bound") << "0" << "2147483647" << "1" << QString() << 0 << 2147483647;
    QTest::newRow("upper bound beyond 32 bits") << "0" << "2147483648" << "1" << large << 0 << 0;
    QTest::newRow("lower bound beyond 32 bits, open") << "9999999999" << "∞" << "1" << large << 0 << 0;
    // Both bounds exceed 32 bits, yet the answer is the order message. The order is judged on
    // 64-bit values before the size check.
    QTest::newRow("ten-digit bounds compare as 64-bit") << "4294967296" << "4294967295" << "1" << order << 0 << 0;
}

// parse takes six texts: lower, upper, buyer's rate, consignor's rate, insurance, other. It
// returns the refusal text, or an empty string after filling b.
void TestFees::bracketEntryChecks()
{
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, rate);
    QFETCH(QString, refusal);
    Fees::Bracket b;
    const QString got = CastRateStore::parse({min, max, rate, QStringLiteral("1.25"), QStringLiteral(""),
                                              QStringLiteral("0.5")},
                                             b);
    QCOMPARE(got, refusal);
    if (!refusal.isEmpty())
        return;
    QTEST(b.minMoney, "storedMin");
    QTEST(b.maxMoney, "storedMax");
    // The expected rate is the typed text after the same number normalization, so "3.50" compares
    // as 3.5.
    QCOMPARE(b.rate, NormalizeNumberText(rate).toDouble());
    QCOMPARE(b.rateZR, 1.25);
    // The blank insurance field is stored as 0.
    QCOMPARE(b.bxCust, 0.0);
    QCOMPARE(b.otherCust, 0.5);
}

QTEST_GUILESS_MAIN(TestFees)
#include "tst_fees.moc"
