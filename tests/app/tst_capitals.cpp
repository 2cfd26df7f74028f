/*
 * Checks how amounts are spelled in Chinese financial capitals by four functions: one takes a
 * double in yuan and ends with 元…整, one parses a string and reports success through a bool
 * pointer, and two read a double in units of 10,000 yuan, one of them adding 元. Each data slot
 * fills a table of named rows. Qt Test pairs it by name with the slot that lacks the _data suffix,
 * then runs that slot once per row to compare one result. Renaming either slot of a pair breaks
 * the link.
 */
#include "app/Capitals.h"

#include <QtTest>

#include <limits>

class TestCapitals : public QObject
{
    Q_OBJECT
private slots:
    void moneyToCapitals_data();
    void moneyToCapitals();
    void amountToCapitals_data();
    void amountToCapitals();
    void amountToCapitalsRejectsNonNumbers_data();
    void amountToCapitalsRejectsNonNumbers();
    void wanAmountToCapitals_data();
    void wanAmountToCapitals();
    void wanAmountWithUnitReadsAsYuan_data();
    void wanAmountWithUnitReadsAsYuan();
};

// Rows cover zeros inside and across the 万 and 亿 groups, rounding to fen, the sign, and the range.
// An amount that rounds to 1,000,000,000 or more, or NaN, gives an empty string.
void TestCapitals::moneyToCapitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    // Zero has no digit, yet it still keeps 元整.
    QTest::newRow("zero") << 0.0 << QStringLiteral("元整");
    QTest::newRow("units only") << 5.0 << QStringLiteral("伍元整");
    QTest::newRow("ten keeps its digit name") << 10.0 << QStringLiteral("壹拾元整");
    QTest::newRow("inner zero") << 105.0 << QStringLiteral("壹佰零伍元整");
    QTest::newRow("trailing zeros") << 1500.0 << QStringLiteral("壹仟伍佰元整");
    QTest::newRow("zero after wan") << 10100.0 << QStringLiteral("壹万零壹佰元整");
    QTest::newRow("wan in zero run") << 100000.0 << QStringLiteral("壹拾万元整");
    QTest::newRow("million") << 1000000.0 << QStringLiteral("壹佰万元整");
    QTest::newRow("zero run across wan") << 10000001.0 << QStringLiteral("壹仟万零壹元整");
    QTest::newRow("jiao") << 5.5 << QStringLiteral("伍元零伍角整");
    QTest::newRow("fen without jiao") << 5.05 << QStringLiteral("伍元零伍分整");
    QTest::newRow("jiao and fen") << 1234.56 << QStringLiteral("壹仟贰佰叁拾肆元零伍角陆分整");
    QTest::newRow("below one yuan") << 0.5 << QStringLiteral("元零伍角整");
    // The 万 group is all zeros here, so it is skipped entirely rather than spelled as 零万.
    QTest::newRow("yi alone has no wan") << 100000000.0 << QStringLiteral("壹亿元整");
    QTest::newRow("yi then units") << 100000001.0 << QStringLiteral("壹亿零壹元整");
    QTest::newRow("yi then wan group") << 100010000.0 << QStringLiteral("壹亿零壹万元整");
    QTest::newRow("yi then qian wan") << 110000000.0 << QStringLiteral("壹亿壹仟万元整");
    QTest::newRow("largest") << 999999999.99 << QStringLiteral("玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元零玖角玖分整");
    QTest::newRow("negative owes") << -5.0 << QStringLiteral("欠伍元整");
    // 2.004 rounds to 2.00, so no jiao or fen appear and only 整 follows 元.
    QTest::newRow("rounds to cents") << 2.004 << QStringLiteral("贰元整");
    QTest::newRow("too large for nine digits") << 1000000000.0 << QString();
    // 999999999.999 rounds to 1,000,000,000.00, which needs a tenth integer digit, so it is
    // rejected like the row above.
    QTest::newRow("rounds up out of range") << 999999999.999 << QString();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
}

void TestCapitals::moneyToCapitals()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToCapitals(amount), expected);
}

// Unlike MoneyToCapitals, these strings carry no 元 or 整. No 零 joins the yuan digits to jiao, yet
// one does before fen ("5.05" gives 伍零伍分). The leading 零 is dropped when only fen remain. The
// integer part reaches twelve digits (仟亿).
void TestCapitals::amountToCapitals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("units") << QStringLiteral("5") << QStringLiteral("伍");
    QTest::newRow("inner zero") << QStringLiteral("105") << QStringLiteral("壹佰零伍");
    QTest::newRow("zero after wan") << QStringLiteral("10100") << QStringLiteral("壹万零壹佰");
    QTest::newRow("shi wan") << QStringLiteral("100000") << QStringLiteral("壹拾万");
    QTest::newRow("qian wan then units") << QStringLiteral("10000001") << QStringLiteral("壹仟万零壹");
    QTest::newRow("fen only, leading ling dropped") << QStringLiteral("0.05") << QStringLiteral("伍分");
    QTest::newRow("units and fen") << QStringLiteral("5.05") << QStringLiteral("伍零伍分");
    QTest::newRow("jiao and fen") << QStringLiteral("1234.56") << QStringLiteral("壹仟贰佰叁拾肆伍角陆分");
    // Zero gives an empty string, but the test below still requires ok to be true.
    QTest::newRow("zero is empty") << QStringLiteral("0.00") << QString();
    QTest::newRow("negative owes") << QStringLiteral("-5") << QStringLiteral("欠伍");
    // -0.001 rounds to zero, so the 欠 prefix goes too and nothing is left.
    QTest::newRow("negative rounding to zero") << QStringLiteral("-0.001") << QString();
    QTest::newRow("blanks around") << QStringLiteral("  12 ") << QStringLiteral("壹拾贰");
    QTest::newRow("exponent") << QStringLiteral("1e3") << QStringLiteral("壹仟");
    QTest::newRow("yi") << QStringLiteral("100000000") << QStringLiteral("壹亿");
    QTest::newRow("yi then wan") << QStringLiteral("100010000") << QStringLiteral("壹亿零壹万");
    QTest::newRow("yi then qian wan") << QStringLiteral("110000000") << QStringLiteral("壹亿壹仟万");
    QTest::newRow("shi yi") << QStringLiteral("1000000000") << QStringLiteral("壹拾亿");
    QTest::newRow("bai yi") << QStringLiteral("20000000000") << QStringLiteral("贰佰亿");
    QTest::newRow("qian yi") << QStringLiteral("200000000000") << QStringLiteral("贰仟亿");
    QTest::newRow("twelve digits") << QStringLiteral("123456789012.34")
                                   << QStringLiteral("壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰叁角肆分");
}

void TestCapitals::amountToCapitals()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    // ok starts false, so the QVERIFY proves the function set it to true rather than leaving it
    // untouched.
    bool ok = false;
    QCOMPARE(AmountToCapitals(amount, &ok), expected);
    QVERIFY(ok);
}

void TestCapitals::amountToCapitalsRejectsNonNumbers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
    QTest::newRow("trailing letters") << QStringLiteral("12a");
    QTest::newRow("thousands separator") << QStringLiteral("1,000.00");
    QTest::newRow("infinity") << QStringLiteral("inf");
    // Thirteen integer digits, one past the 仟亿 reach of the "qian yi" row.
    QTest::newRow("beyond qian yi") << QStringLiteral("1000000000000");
}

void TestCapitals::amountToCapitalsRejectsNonNumbers()
{
    QFETCH(QString, amount);
    // ok starts true, so the check proves the function cleared it.
    bool ok = true;
    QCOMPARE(AmountToCapitals(amount, &ok), QString());
    QVERIFY(!ok);
}

// The double counts 万 yuan. Its fraction gives up to four yuan digits after 万: 0.5 becomes 5000
// yuan, 伍仟. A whole amount has no trailing 万 unless the 万 belongs to a group above 亿. A value
// below one keeps a bare leading 万.
void TestCapitals::wanAmountToCapitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole below 10000") << 120.0 << QStringLiteral("壹佰贰拾");
    QTest::newRow("thousands of yuan") << 120.5 << QStringLiteral("壹佰贰拾万伍仟");
    QTest::newRow("hundreds of yuan") << 120.05 << QStringLiteral("壹佰贰拾万零伍佰");
    QTest::newRow("units of yuan") << 120.0001 << QStringLiteral("壹佰贰拾万零壹");
    QTest::newRow("all four yuan digits") << 12345.6789 << QStringLiteral("壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖");
    QTest::newRow("whole 亿") << 12345.0 << QStringLiteral("壹亿贰仟叁佰肆拾伍万");
    QTest::newRow("below one") << 0.5 << QStringLiteral("万伍仟");
    QTest::newRow("zero") << 0.0 << QString();
    QTest::newRow("largest plain") << 9999.0 << QStringLiteral("玖仟玖佰玖拾玖");
    QTest::newRow("one yi has no bare wan") << 10000.0 << QStringLiteral("壹亿");
    QTest::newRow("shi yi has no bare wan") << 100000.0 << QStringLiteral("壹拾亿");
    QTest::newRow("yi and yuan, empty wan group") << 10000.5 << QStringLiteral("壹亿零伍仟");
    QTest::newRow("yi with wan group") << 10100.0 << QStringLiteral("壹亿零壹佰万");
    // 120.99999 × 10000 = 1209999.9 yuan, which rounds to 1210000, a whole 121 with no yuan
    // digits.
    QTest::newRow("fraction rounding to a whole") << 120.99999 << QStringLiteral("壹佰贰拾壹");
    // 0.07 is not exact in binary, so its 10,000-fold lands just off 700. The rows expect that
    // result rounded to 700 yuan, 万零柒佰.
    QTest::newRow("binary fraction") << 0.07 << QStringLiteral("万零柒佰");
    QTest::newRow("negative") << -120.5 << QStringLiteral("欠壹佰贰拾万伍仟");
}

void TestCapitals::wanAmountToCapitals()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(WanAmountToCapitals(amount), expected);
}

// With the 元 unit, a whole amount regains its 万 (120 gives 壹佰贰拾万元), and the bare leading 万 below
// one is dropped (0.5 gives 伍仟元).
void TestCapitals::wanAmountWithUnitReadsAsYuan_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole wan") << 120.0 << QStringLiteral("壹佰贰拾万元");
    QTest::newRow("with yuan") << 120.5 << QStringLiteral("壹佰贰拾万伍仟元");
    QTest::newRow("yi") << 10000.0 << QStringLiteral("壹亿元");
    QTest::newRow("whole 亿 with wan") << 12345.0 << QStringLiteral("壹亿贰仟叁佰肆拾伍万元");
    QTest::newRow("below one wan") << 0.5 << QStringLiteral("伍仟元");
    QTest::newRow("below one thousand yuan") << 0.05 << QStringLiteral("伍佰元");
}

void TestCapitals::wanAmountWithUnitReadsAsYuan()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(WanAmountToCapitalsWithUnit(amount), expected);
}

// The moc include must follow, because the Q_OBJECT class is declared in this .cpp rather than in
// a header.
QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
