// The desk's next-price rules: 2580 up and down, the unit that follows the
// digit count, ladders, and the "+", "-" and "减价" buttons.
#include "bidding/Increment.h"

#include <QtTest>

#include <limits>

using namespace Increment;

// Registers Ladder with QMetaType so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Increment::Ladder)

namespace {

// Fed to value_or in the button tests so that an empty optional can be compared inside a double
// column. No price in those tables is negative, so it cannot be mistaken for a real result.
const double kNone = -12345; // "the price stays as it is" in the button tables

// Shared by several tests. Prices are in yuan against bounds in 万元, so 12000 falls in the
// fixed-500 bracket. 20000 sits on that bracket's upper bound and already belongs to the
// fixed-1000 one.
Ladder threeBrackets()
{
    // [0,1) 2580, [1,2) fixed 500, [2,∞) fixed 1000 (bounds in 万元)
    return {{0, 1, kStyle2580, 0}, {1, 2, kStyleFixed, 500}, {2, kNoUpperBound, kStyleFixed, 1000}};
}

} // namespace

class TestIncrement : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void sequences();
    void unitFromPrice_data();
    void unitFromPrice();
    void ladder_data();
    void ladder();
    void ruleChoice();
    void standingPriceNeverProposed_data();
    void standingPriceNeverProposed();
    void minusButton_data();
    void minusButton();
    void reduceButton_data();
    void reduceButton();
};

// unitIn is the digit position the step works on, and unitOut is the position the call leaves
// behind. Unit 2 is the hundreds digit, as 5000 to 5200 shows. Going up, that digit walks 0, 2, 5,
// 8, and an odd digit goes to the next of those (3 to 5). An 8 or 9 becomes 0 and carries one into
// the digits in front. Everything below the digit is kept.
void TestIncrement::steps_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("unitIn");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("unitOut");
    QTest::newRow("up-0-to-2") << true << 5000.0 << 2 << 5200.0 << 2;
    QTest::newRow("up-5-to-8") << true << 5500.0 << 2 << 5800.0 << 2;
    QTest::newRow("up-8-carries") << true << 5800.0 << 2 << 6000.0 << 2;
    // 9800 carries to 10000, one digit longer, so the unit moves up to the thousands.
    QTest::newRow("up-9800-longer-unit-thousand") << true << 9800.0 << 2 << 10000.0 << 3;
    QTest::newRow("up-odd-digits") << true << 5300.0 << 2 << 5500.0 << 2;
    QTest::newRow("up-9-carries") << true << 5900.0 << 2 << 6000.0 << 2;
    QTest::newRow("up-keeps-lower-digits") << true << 5234.5 << 2 << 5534.5 << 2;
    QTest::newRow("up-unit-yuan-carry") << true << 5009.0 << 0 << 5010.0 << 0;
    QTest::newRow("up-decimals-after-carry") << true << 19.7 << 0 << 20.7 << 0;
    // These rows expect the price back unchanged. In some there is no digit in front of the one to
    // change (9.5 at unit 0, 5000 at unit 3). In the others the price is zero, negative, infinite
    // or far out of range.
    QTest::newRow("up-below-10-unchanged") << true << 9.5 << 0 << 9.5 << 0;
    QTest::newRow("up-unit-too-high-unchanged") << true << 5000.0 << 3 << 5000.0 << 3;
    QTest::newRow("up-zero") << true << 0.0 << 0 << 0.0 << 0;
    QTest::newRow("up-negative") << true << -5000.0 << 2 << -5000.0 << 2;
    QTest::newRow("up-infinite") << true << qInf() << 2 << qInf() << 2;
    QTest::newRow("up-beyond-64-bit") << true << 1e15 << 10 << 1e15 << 10;
    // Ten digits in front of the changed one: more than 32 bits hold.
    QTest::newRow("up-front-past-32-bit") << true << 50000000000.0 << 0 << 50000000002.0 << 0;
    // A negative unit steps the ones digit as unit 0 would, yet comes back exactly as it went in.
    QTest::newRow("up-negative-unit-as-yuan") << true << 5000.0 << -3 << 5002.0 << -3;
    // Going down, the digit walks 8, 5, 2, 0. An odd digit drops to the value below it (9 to 8, 4
    // to 2), and a 0 borrows one from the front and becomes 8.
    QTest::newRow("down-0-borrows-to-8") << false << 6000.0 << 2 << 5800.0 << 2;
    QTest::newRow("down-8-to-5") << false << 5800.0 << 2 << 5500.0 << 2;
    QTest::newRow("down-2-to-0") << false << 5200.0 << 2 << 5000.0 << 2;
    QTest::newRow("down-9-to-8") << false << 5900.0 << 2 << 5800.0 << 2;
    QTest::newRow("down-4-to-2") << false << 5400.0 << 2 << 5200.0 << 2;
    // Borrowing at the hundreds would leave 800, a digit shorter. The expected 980 and unit 1 are
    // the tens-digit step instead. 10000 at unit 3 ends the same way, at 9800 with unit 2.
    QTest::newRow("down-1000-finer-980") << false << 1000.0 << 2 << 980.0 << 1;
    QTest::newRow("down-10000-to-9800-unit-hundred") << false << 10000.0 << 3 << 9800.0 << 2;
    QTest::newRow("down-multi-digit-front") << false << 10000.0 << 2 << 9800.0 << 2;
    QTest::newRow("down-below-10-unchanged") << false << 9.0 << 0 << 9.0 << 0;
    QTest::newRow("down-zero") << false << 0.0 << 0 << 0.0 << 0;
    QTest::newRow("down-minus-infinity") << false << -qInf() << 0 << -qInf() << 0;
}

// unit is copied because the call may move it, and that copy is then checked against unitOut.
void TestIncrement::steps()
{
    QFETCH(bool, up);
    QFETCH(double, price);
    QFETCH(int, unitIn);
    QFETCH(double, expected);
    QFETCH(int, unitOut);
    int unit = unitIn;
    const double got = up ? next2580(price, unit) : prev2580(price, unit);
    QCOMPARE(got, expected);
    QCOMPARE(unit, unitOut);
}

// Walks up from 5000 at the hundreds, four steps per thousand. The twentieth step lands on 10000,
// which moves the unit so its caption is 千. From then on each step changes the thousands digit
// (12000, 15000, …).
void TestIncrement::sequences()
{
    int unit = 2; // "百"
    double p = 5000;
    QStringList up;
    for (int i = 0; i < 20; ++i) {
        p = next2580(p, unit);
        up << QString::number(p);
    }
    QCOMPARE(up.join(QLatin1Char(' ')),
             QStringLiteral("5200 5500 5800 6000 6200 6500 6800 7000 7200 7500 7800 8000 8200 8500 8800 "
                            "9000 9200 9500 9800 10000"));
    QCOMPARE(unitCaptions().at(unit), QStringLiteral("千"));
    QStringList on;
    for (int i = 0; i < 4; ++i) {
        p = next2580(p, unit);
        on << QString::number(p);
    }
    QCOMPARE(on.join(QLatin1Char(' ')), QStringLiteral("12000 15000 18000 20000"));

    // Down from 6000 the unit stays on the hundreds the whole way, including the borrow from 5000
    // to 4800.
    unit = 2;
    p = 6000;
    QStringList down;
    for (int i = 0; i < 5; ++i) {
        p = prev2580(p, unit);
        down << QString::number(p);
    }
    QCOMPARE(down.join(QLatin1Char(' ')), QStringLiteral("5800 5500 5200 5000 4800"));
    // One caption per unit, for 0 to kMaxUnit inclusive.
    QCOMPARE(unitCaptions().size(), kMaxUnit + 1);
}

// The expected unit is two less than the number of digits before the decimal point: 5000 has four
// digits, giving 2. It never goes below 0 for short, zero, negative or NaN prices, and never above
// kMaxUnit.
void TestIncrement::unitFromPrice_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("unit");
    QTest::newRow("5000-hundred") << 5000.0 << 2;
    QTest::newRow("52000-thousand") << 52000.0 << 3;
    QTest::newRow("520-ten") << 520.0 << 1;
    QTest::newRow("99-yuan") << 99.0 << 0;
    QTest::newRow("decimals-ignored") << 5200.75 << 2;
    QTest::newRow("below-one") << 0.52 << 0;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -5000.0 << 0;
    QTest::newRow("nan") << qQNaN() << 0;
    QTest::newRow("past-the-list-stays-on-last") << 5e13 << kMaxUnit;
}

void TestIncrement::unitFromPrice()
{
    QFETCH(double, price);
    QFETCH(int, unit);
    QCOMPARE(unitFor(price), unit);
}

// In every row unitOut equals unitFor of the expected price, whatever unit went in. For example,
// 9800 rising to 10000 gives 3, and 5e8 + 1000 (nine digits) gives 7.
void TestIncrement::ladder_data()
{
    QTest::addColumn<Ladder>("ladder");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("unitOut");
    const Ladder l = threeBrackets();
    QTest::newRow("fixed-12000") << l << 12000.0 << 12500.0 << 3;
    QTest::newRow("fixed-12500") << l << 12500.0 << 13000.0 << 3;
    QTest::newRow("on-upper-bound-next-bracket") << l << 20000.0 << 21000.0 << 3;
    QTest::newRow("2580-bracket") << l << 5000.0 << 5200.0 << 2;
    // Inside a ladder the 2580 step drops the decimals. next2580 on its own keeps them (5234.5 to
    // 5534.5 in steps).
    QTest::newRow("2580-bracket-cuts-decimals") << l << 5234.56 << 5534.0 << 2;
    QTest::newRow("2580-carry-into-fixed-bracket") << l << 9800.0 << 10000.0 << 3;
    QTest::newRow("2580-below-10-not-lowered") << l << 5.2 << 5.2 << 0;
    QTest::newRow("no-upper-bound") << l << 5e8 << 5e8 + 1000 << 7;
    // Prices outside every bracket, and any price on an empty ladder, come back unchanged here.
    // The rule's increment is left at its default in these rows.
    const Ladder gap{{1, 2, kStyleFixed, 500}};
    QTest::newRow("below-every-bracket") << gap << 5000.0 << 5000.0 << 2;
    QTest::newRow("above-every-bracket") << gap << 30000.0 << 30000.0 << 3;
    // 25000 lies in both [1,3) and [2,4). The first bracket's step of 100 applies.
    const Ladder overlap{{1, 3, kStyleFixed, 100}, {2, 4, kStyleFixed, 900}};
    QTest::newRow("overlap-first-wins") << overlap << 25000.0 << 25100.0 << 3;
    QTest::newRow("empty-ladder") << Ladder{} << 5000.0 << 5000.0 << 2;
    QTest::newRow("zero-price") << l << 0.0 << 0.0 << 0;
}

void TestIncrement::ladder()
{
    QFETCH(Ladder, ladder);
    QFETCH(double, price);
    QFETCH(double, expected);
    QFETCH(int, unitOut);
    Rule rule;
    rule.ladderOn = true;
    rule.ladder = ladder;
    int unit = 7; // whatever the list showed: the ladder sets it from the price
    QCOMPARE(nextPrice(price, rule, unit), expected);
    QCOMPARE(unit, unitOut);
}

// One Rule is reused, so each switch shows which field decides. The ladder comes first when
// ladderOn is set, then use2580, then the fixed increment.
void TestIncrement::ruleChoice()
{
    Rule rule;
    rule.ladder = threeBrackets();
    rule.increment = 300;
    int unit = 3;

    rule.ladderOn = true;
    QCOMPARE(nextPrice(12000, rule, unit), 12500.0);
    // "不采用" switches the ladder off and the 2580 or fixed rule is back.
    rule.ladderOn = false;
    rule.use2580 = true;
    unit = 3;
    // At the thousands unit, 2580 raises 12000's thousands digit from 2 to 5.
    QCOMPARE(nextPrice(12000, rule, unit), 15000.0);
    rule.use2580 = false;
    QCOMPARE(nextPrice(12000, rule, unit), 12300.0);
    rule.increment = 0.1;
    QCOMPARE(nextPrice(0.2, rule, unit), 0.3); // no binary drift in 万元 prices

    // "+": an empty price takes the next-price field, any other moves on.
    QCOMPARE(plus(0, 5100, rule, unit), 5100.0);
    rule.increment = 100;
    QCOMPARE(plus(5100, 5100, rule, unit), 5200.0);
    rule.use2580 = true;
    unit = 2;
    QCOMPARE(plus(5200, 5300, rule, unit), 5500.0);
}

// When the chosen rule cannot move the price, the fixed increment steps it instead. This happens
// with 2580 when no digit stands in front, or when no bracket fits. So the proposal differs from
// the standing price, except when the increment is zero.
void TestIncrement::standingPriceNeverProposed_data()
{
    QTest::addColumn<bool>("ladderOn");
    QTest::addColumn<Ladder>("ladder");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("increment");
    QTest::addColumn<double>("expected");
    const Ladder l = threeBrackets();
    // A 万元 lot below 10 万: the 2580 rule has no digit to raise.
    QTest::newRow("2580-below-10") << false << Ladder{} << 5.0 << 1.0 << 6.0;
    QTest::newRow("2580-below-10-decimals") << false << Ladder{} << 8.5 << 0.5 << 9.0;
    QTest::newRow("ladder-2580-below-10") << true << l << 5.2 << 1.0 << 6.2;
    QTest::newRow("outside-every-bracket") << true << Ladder{{1, 2, kStyleFixed, 500}} << 5000.0 << 100.0 << 5100.0;
    // use2580 is never set in this test. Getting 5200 rather than 5100 shows that the default Rule
    // already takes 2580 when it can raise the price.
    QTest::newRow("2580-can-raise") << false << Ladder{} << 5000.0 << 100.0 << 5200.0;
    QTest::newRow("no-increment-either") << false << Ladder{} << 5.0 << 0.0 << 5.0;
}

// unit is reset to unitFor(price) before plus because nextPrice may have moved it. A next-price
// field of 0 makes plus step from the price itself.
void TestIncrement::standingPriceNeverProposed()
{
    QFETCH(bool, ladderOn);
    QFETCH(Ladder, ladder);
    QFETCH(double, price);
    QFETCH(double, increment);
    QFETCH(double, expected);
    Rule rule;
    rule.ladderOn = ladderOn;
    rule.ladder = ladder;
    rule.increment = increment;
    int unit = unitFor(price);
    QCOMPARE(nextPrice(price, rule, unit), expected);
    unit = unitFor(price);
    QCOMPARE(plus(price, 0, rule, unit), expected);
}

// minus returns nothing when its result would fall below start or, with 2580 on, below the latest
// bid. A zero step, a NaN price or a price with no digit to lower also gives nothing. A fixed step
// subtracts step: 5200 − 100 = 5100, while 5050 − 100 = 4950 is under 5000.
void TestIncrement::minusButton_data()
{
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("latest");
    QTest::addColumn<bool>("use2580");
    QTest::addColumn<double>("expected");
    QTest::newRow("fixed-one-step") << 5200.0 << 100.0 << 5000.0 << 0.0 << false << 5100.0;
    QTest::newRow("fixed-down-to-start") << 5100.0 << 100.0 << 5000.0 << 0.0 << false << 5000.0;
    QTest::newRow("fixed-never-below-start") << 5050.0 << 100.0 << 5000.0 << 0.0 << false << kNone;
    QTest::newRow("fixed-wan-decimals") << 0.3 << 0.1 << 0.2 << 0.0 << false << 0.2;
    QTest::newRow("fixed-zero-step") << 5200.0 << 0.0 << 5000.0 << 0.0 << false << kNone;
    QTest::newRow("2580-previous") << 5500.0 << 100.0 << 5000.0 << 0.0 << true << 5200.0;
    // 2580 lowers 5800 to 5500, which is under the latest bid of 5600.
    QTest::newRow("2580-not-below-latest-bid") << 5800.0 << 100.0 << 5000.0 << 5600.0 << true << kNone;
    QTest::newRow("2580-not-below-start") << 5200.0 << 100.0 << 5100.0 << 0.0 << true << kNone;
    // 5050 − 100 = 4950 and the 2580 step to 4850 both fall below the start of 5000.
    QTest::newRow("2580-gate-on-step") << 5050.0 << 100.0 << 5000.0 << 0.0 << true << kNone;
    QTest::newRow("2580-below-10-stays") << 9.0 << 1.0 << 1.0 << 0.0 << true << kNone;
    QTest::newRow("nan-price") << qQNaN() << 100.0 << 0.0 << 0.0 << false << kNone;
}

void TestIncrement::minusButton()
{
    QFETCH(double, p);
    QFETCH(double, step);
    QFETCH(double, start);
    QFETCH(double, latest);
    QFETCH(bool, use2580);
    QFETCH(double, expected);
    // Unit 2, the hundreds, is used for every row. value_or turns an empty result into kNone, so
    // one QCOMPARE covers both outcomes.
    int unit = 2;
    const auto got = minus(p, step, start, latest, use2580, unit);
    QCOMPARE(got.value_or(kNone), expected);
}

// reduce may reach zero but not go below it. With 2580 it may not go below the latest bid, though
// equal is allowed (4800 against 4800).
void TestIncrement::reduceButton_data()
{
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("latest");
    QTest::addColumn<bool>("use2580");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("unitOut");
    // The start price plays no part: a descending auction goes below it.
    QTest::newRow("fixed-below-start") << 5000.0 << 500.0 << 0.0 << false << 4500.0 << 2;
    QTest::newRow("fixed-never-below-zero") << 300.0 << 500.0 << 0.0 << false << kNone << 2;
    QTest::newRow("fixed-down-to-zero") << 500.0 << 500.0 << 0.0 << false << 0.0 << 2;
    QTest::newRow("2580-previous") << 5000.0 << 500.0 << 0.0 << true << 4800.0 << 2;
    QTest::newRow("2580-finer-unit") << 1000.0 << 500.0 << 0.0 << true << 980.0 << 1;
    // 980 would be under the latest bid of 990, so nothing is returned. unit stays 2, even though
    // the 2580 step alone moves it to 1.
    QTest::newRow("2580-not-below-latest-unit-kept") << 1000.0 << 500.0 << 990.0 << true << kNone << 2;
    QTest::newRow("2580-equal-latest-allowed") << 5000.0 << 500.0 << 4800.0 << true << 4800.0 << 2;
    QTest::newRow("zero-price") << 0.0 << 500.0 << 0.0 << true << kNone << 2;
}

void TestIncrement::reduceButton()
{
    QFETCH(double, p);
    QFETCH(double, step);
    QFETCH(double, latest);
    QFETCH(bool, use2580);
    QFETCH(double, expected);
    QFETCH(int, unitOut);
    int unit = 2;
    QCOMPARE(reduce(p, step, latest, use2580, unit).value_or(kNone), expected);
    QCOMPARE(unit, unitOut);
}

// Builds main without creating an application object.
QTEST_APPLESS_MAIN(TestIncrement)
#include "tst_increment.moc"
