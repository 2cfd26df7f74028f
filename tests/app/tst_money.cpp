// Money texts on the desk: the printed rounding and the amounts a clerk
// types or pastes.
#include "app/GridColumn.h"
#include "app/Money.h"

#include <QtTest>

// Stateless: each slot calls the Money functions directly, with the data-driven slots fed from
// their _data rows.
class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void fixed_data();
    void fixed();
    void parse_data();
    void parse();
    void parseInLotUnit_data();
    void parseInLotUnit();
    void deskUnits();
    void exactSums();
};

// Each row gives a value, a number of decimals and the exact text Money::fixed must return.
void TestMoney::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // 2.675 is stored in binary as slightly less than 2.675, so rounding the double directly gives
    // 2.67; the expected 2.68 requires rounding the decimal as written.
    QTest::newRow("half-up-despite-binary") << 2.675 << 2 << "2.68";
    QTest::newRow("four-decimals") << 1.00005 << 4 << "1.0001";
    // Halves round away from zero: -0.125 becomes -0.13, not -0.12.
    QTest::newRow("negative-half-away") << -0.125 << 2 << "-0.13";
    // -0.001 rounds to zero and must print without a minus sign.
    QTest::newRow("no-negative-zero") << -0.001 << 2 << "0.00";
    QTest::newRow("large") << 123456789.12345 << 4 << "123456789.1235";
    // NaN prints as zero rather than as a "nan" text.
    QTest::newRow("nan") << qQNaN() << 2 << "0.00";
}

void TestMoney::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(Money::fixed(value, decimals), text);
}

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // Each row pairs a text with whether parseAmount accepts it, and the value it must give when
    // it does.
    QTest::newRow("plain") << "5200" << true << 5200.0;
    QTest::newRow("thousands") << "1,234,567.5" << true << 1234567.5;
    // Full-width digits and a full-width comma are read like their ASCII forms.
    QTest::newRow("full-width-comma-and-digits") << "１２，５００" << true << 12500.0;
    // parseAmount drops the currency sign and a trailing unit word without scaling, so the value
    // stays 12.5.
    QTest::newRow("currency-and-unit") << "￥ 12.5万元" << true << 12.5;
    QTest::newRow("blanks") << "  88 " << true << 88.0;
    QTest::newRow("two-points") << "1.2.3" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("point-only") << "." << false << 0.0;
    QTest::newRow("inner-minus") << "12-3" << false << 0.0;
    // Four hundred nines exceed the largest double (about 1.8e308), so the parse must fail rather
    // than return infinity.
    QTest::newRow("overflow") << QString(400, QLatin1Char('9')) << false << 0.0;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> v = Money::parseAmount(text);
    QCOMPARE(v.has_value(), ok);
    // The value is compared only when the text was accepted, since a failed parse has no value.
    if (ok)
        QCOMPARE(*v, value);
}

void TestMoney::parseInLotUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("moneyUnit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // parseAmountIn scales a unit word to the lot's unit: 5 with the Wan word gives 50000 on a
    // Yuan lot, and 80000 with the Yuan word gives 8 on a Wan lot, since 80000 / 10000 = 8.
    QTest::newRow("万 on a yuan lot") << "5万" << int(Money::Yuan) << true << 50000.0;
    QTest::newRow("万元 on a yuan lot") << "1.25 万元" << int(Money::Yuan) << true << 12500.0;
    QTest::newRow("元 on a yuan lot") << "80000元" << int(Money::Yuan) << true << 80000.0;
    QTest::newRow("元 on a 万元 lot") << "80000元" << int(Money::Wan) << true << 8.0;
    QTest::newRow("万 on a 万元 lot") << "5万" << int(Money::Wan) << true << 5.0;
    QTest::newRow("no word") << "12,500" << int(Money::Yuan) << true << 12500.0;
    // A unit word is accepted only at the end of the text, never in the middle and never alone.
    QTest::newRow("word in the middle") << "5万3" << int(Money::Yuan) << false << 0.0;
    QTest::newRow("word alone") << "万" << int(Money::Yuan) << false << 0.0;
}

void TestMoney::parseInLotUnit()
{
    QFETCH(QString, text);
    QFETCH(int, moneyUnit);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> v = Money::parseAmountIn(text, moneyUnit);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
    // Prices are compared as shown, to four decimals.
    QVERIFY(!Money::deskAbove(180000.0, 18.0 * 10000.0 * (1 + 1e-15)));
    QVERIFY(Money::deskAbove(18.0001, 18.0));
}

void TestMoney::deskUnits()
{
    // toDesk multiplies by 10000 on a Yuan lot and leaves the value unchanged on a Wan lot;
    // fromDesk undoes it, turning 12500 back into 1.25.
    QCOMPARE(Money::toDesk(1.25, Money::Yuan), 12500.0);
    QCOMPARE(Money::fromDesk(12500.0, Money::Yuan), 1.25);
    QCOMPARE(Money::toDesk(1.25, Money::Wan), 1.25);
    // deskText shows two decimals on a Yuan lot and four on a Wan lot.
    QCOMPARE(Money::deskText(12500, Money::Yuan), QStringLiteral("12500.00"));
    QCOMPARE(Money::deskText(1.25, Money::Wan), QStringLiteral("1.2500"));
    QCOMPARE(Money::unitLabel(Money::Yuan), QStringLiteral("元"));
    // grouped shows no decimals: 1234567.4 becomes 1,234,567.
    QCOMPARE(Money::grouped(1234567.4), QStringLiteral("1,234,567"));
}

void TestMoney::exactSums()
{
    // 0.1 + 0.2 + … in doubles drifts; the shown figures add up exactly.
    QList<double> tenths(10, 0.1);
    // Adding ten doubles of 0.1 gives 0.9999999999999999; exactSum with two decimals must give
    // exactly 1.0.
    QCOMPARE(Money::exactSum(tenths, 2), 1.0);
    // Each term counts as shown to two decimals: 1.005 as 1.01, 2.675 as 2.68 and -0.5 as -0.50,
    // so the sum is 3.19 where binary rounding would give 3.17.
    QCOMPARE(formatNumber(Money::exactSum({1.005, 2.675, -0.5}, 2), QStringLiteral("0.00")), QStringLiteral("3.19"));
    // toUnits returns whole hundredths, with the half rounded away from zero: -2.675 gives -268.
    QCOMPARE(Money::toUnits(-2.675, 2), -268);
    // The half cent rounds up before grouping: 1234567.895 becomes 1,234,567.90.
    QCOMPARE(Money::groupedFixed(1234567.895, 2), QStringLiteral("1,234,567.90"));
    QCOMPARE(Money::groupedFixed(-1234.5, 2), QStringLiteral("-1,234.50"));
    QCOMPARE(Money::groupedFixed(999, 2), QStringLiteral("999.00"));
    QCOMPARE(formatNumber(5512340.0, QStringLiteral("#,##0.00")), QStringLiteral("5,512,340.00"));
    // formatNumber also prints no negative zero.
    QCOMPARE(formatNumber(-0.001, QStringLiteral("#,##0.00")), QStringLiteral("0.00"));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
