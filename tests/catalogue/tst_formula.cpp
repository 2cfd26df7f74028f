// Formulas of extended lot parameters: Jet-style expressions evaluated in
// memory, with bracketed parameter names.
#include "catalogue/Formula.h"

#include <QHash>
#include <QtTest>

class TestFormula : public QObject
{
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void format_data();
    void format();
    void jetRoundIsBankers();
    void dependsOnIgnoresCase();
};

namespace {

// Returns a Formula::Lookup that copies the hash into the lambda and scans it linearly, matching
// keys without regard to case. The linear scan is what lets a formula write a name in another case
// than the key.
Formula::Lookup lookupOf(const QHash<QString, QString> &values)
{
    return [values](const QString &name) -> std::optional<QString> {
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        // Absent names give nullopt. A key that is present with an empty QString still returns
        // that empty text, so the "empty value" row reaches the formula as a value and must fail
        // on its own.
        return std::nullopt;
    };
}

// One table serves every row: a name with a space and mixed case, a negative number, an empty
// value and a non-numeric text. Between them these reach each success path and each lookup-related
// failure.
const QHash<QString, QString> kValues{{QStringLiteral("面积"), QStringLiteral("1000")},
                                      {QStringLiteral("Plot Ratio"), QStringLiteral("2.5")},
                                      {QStringLiteral("neg"), QStringLiteral("-1.5")},
                                      {QStringLiteral("空"), QString()},
                                      {QStringLiteral("用途"), QStringLiteral("住宅")}};

} // namespace

void TestFormula::evaluate_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    // 2*3 = 6 and 4/2 = 2 are done first, then 1 + 6 - 2 = 5. This checks that * and / bind
    // tighter than + and -.
    QTest::newRow("arithmetic") << QStringLiteral("1 + 2 * 3 - 4 / 2") << true << 5.0;
    QTest::newRow("power and parentheses") << QStringLiteral("(1+1)^3") << true << 8.0;
    // The result is -4, not 4, so the power is taken first and the minus applied to its result.
    QTest::newRow("unary minus below power") << QStringLiteral("-2^2") << true << -4.0;
    QTest::newRow("chinese name") << QStringLiteral("[面积]*0.0015") << true << 1.5;
    // The key is "Plot Ratio", so this resolves only through the case-blind lookup: 2.5 * 1000 =
    // 2500.
    QTest::newRow("name with space, case ignored") << QStringLiteral("[plot ratio] * [面积]") << true << 2500.0;
    QTest::newRow("negative value") << QStringLiteral("2*[neg]") << true << -3.0;
    // 1000/3 = 333.333... and two places give 333.33.
    QTest::newRow("Round two places") << QStringLiteral("Round([面积]/3, 2)") << true << 333.33;
    // round(2.5) = 2 and ROUND(3.5) = 4, so ties go to the even neighbour and function names
    // ignore case: 2 + 4 = 6.
    QTest::newRow("Round half to even") << QStringLiteral("round(2.5) + ROUND(3.5)") << true << 6.0;
    // With [neg] = -1.5, Int gives -2 (toward minus infinity) while Fix below gives -1 (toward
    // zero).
    QTest::newRow("Int floors") << QStringLiteral("Int([neg])") << true << -2.0;
    QTest::newRow("Fix truncates") << QStringLiteral("Fix([neg])") << true << -1.0;
    QTest::newRow("Abs") << QStringLiteral("Abs([neg])") << true << 1.5;
    QTest::newRow("IIf true") << QStringLiteral("IIf([面积] >= 1000, 1, 2)") << true << 1.0;
    // 1000 <> 1000 is false and 1 = 2 is false, so the Or is false and IIf picks its third
    // argument, 2.
    QTest::newRow("IIf with <> and Or") << QStringLiteral("IIf([面积] <> 1000 Or 1 = 2, 1, 2)") << true << 2.0;
    // 7 comes out only if Not negates the whole comparison [面积] = 5 (false, so true), which is
    // then And-ed with 2 > 1.
    QTest::newRow("And / Not") << QStringLiteral("IIf(Not [面积] = 5 And 2 > 1, 7, 8)") << true << 7.0;
    // 7 Mod 3 = 1. 5.5 rounds to 6 and 6 mod 2 = 0, so the total is 1.
    QTest::newRow("Mod rounds operands") << QStringLiteral("7 Mod 3 + 5.5 mod 2") << true << 1.0;
    QTest::newRow("integer division") << QStringLiteral("7 \\ 2") << true << 3.0;
    // 1E3 = 1000 and a number may start with its dot, so .5 = 0.5.
    QTest::newRow("scientific number") << QStringLiteral("1E3 + .5") << true << 1000.5;

    // Failure rows carry 0.0, but evaluate() compares the value only when ok is true.
    QTest::newRow("unknown name") << QStringLiteral("[没有]*2") << false << 0.0;
    QTest::newRow("empty value") << QStringLiteral("[空]*2") << false << 0.0;
    QTest::newRow("text value") << QStringLiteral("[用途]*2") << false << 0.0;
    QTest::newRow("division by zero") << QStringLiteral("[面积]/0") << false << 0.0;
    QTest::newRow("Mod by zero") << QStringLiteral("5 Mod 0") << false << 0.0;
    // Anything beyond one expression must yield no value at all rather than a partial result. That
    // covers statement separators, sub-selects, string literals and functions or constants outside
    // the accepted set.
    QTest::newRow("statement injection") << QStringLiteral("1; DROP TABLE TRes") << false << 0.0;
    QTest::newRow("sub-select") << QStringLiteral("(Select Max(ID) from TRes)") << false << 0.0;
    QTest::newRow("string literal") << QStringLiteral("'a' & 'b'") << false << 0.0;
    QTest::newRow("muParser internals are not reachable") << QStringLiteral("_pi + sin(1)") << false << 0.0;
    QTest::newRow("unclosed bracket") << QStringLiteral("[面积*2") << false << 0.0;
    QTest::newRow("syntax error") << QStringLiteral("1 +* 2") << false << 0.0;
    // Whitespace alone counts as an empty formula and fails.
    QTest::newRow("empty") << QStringLiteral("  ") << false << 0.0;
}

void TestFormula::evaluate()
{
    QFETCH(QString, formula);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Both entry points are checked on every row. Evaluate reports failure as an empty optional,
    // and EvaluateOrZero must equal its value on success and 0.0 on failure.
    const std::optional<double> r = Formula::Evaluate(formula, lookupOf(kValues));
    QCOMPARE(r.has_value(), ok);
    if (ok)
        QVERIFY2(qAbs(*r - value) < 1e-9, qPrintable(QString::number(*r, 'g', 17)));
    // *r is dereferenced only on the ok branch, where has_value() was just confirmed.
    QCOMPARE(Formula::EvaluateOrZero(formula, lookupOf(kValues)), ok ? *r : 0.0);
}

void TestFormula::format_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("shown");

    // The digits after the dot in the format give the decimal places: 1000 * 0.0015 = 1.5 becomes
    // "1.5000".
    QTest::newRow("four places") << QStringLiteral("[面积]*0.0015") << QStringLiteral("999999999.9999")
                                 << QStringLiteral("1.5000");
    QTest::newRow("two places") << QStringLiteral("[面积]/3") << QStringLiteral("999999999.99")
                                << QStringLiteral("333.33");
    // No dot means no decimals, so 333.33... shows as "333".
    QTest::newRow("no dot") << QStringLiteral("[面积]/3") << QStringLiteral("9999999999") << QStringLiteral("333");
    // An empty format also rounds to no places: 2.5 * 3 = 7.5 shows as "8".
    QTest::newRow("empty format") << QStringLiteral("2.5*3") << QString() << QStringLiteral("8");
    // A failed evaluation reaches FormatResult as 0 through EvaluateOrZero and is shown in the
    // format's width, "0.00".
    QTest::newRow("failure formatted") << QStringLiteral("[面积]/0") << QStringLiteral("999999999.99")
                                       << QStringLiteral("0.00");
    QTest::newRow("injection formatted") << QStringLiteral("1; DROP TABLE TRes") << QStringLiteral("9.9999")
                                         << QStringLiteral("0.0000");
    // -0.001 rounds to zero at two places, and the text must not carry a minus sign.
    QTest::newRow("no negative zero") << QStringLiteral("-0.001") << QStringLiteral("9.99")
                                      << QStringLiteral("0.00");
}

void TestFormula::format()
{
    QFETCH(QString, formula);
    QFETCH(QString, formatStr);
    QFETCH(QString, shown);
    // The same chain the display would run: evaluate with zero on failure, then format.
    QCOMPARE(Formula::FormatResult(Formula::EvaluateOrZero(formula, lookupOf(kValues)), formatStr), shown);
}

void TestFormula::jetRoundIsBankers()
{
    // 0.5 goes to 0, 1.5 to 2 and -2.5 to -2: ties round to the even neighbour on both sides of
    // zero.
    QCOMPARE(Formula::JetRound(0.5), 0.0);
    QCOMPARE(Formula::JetRound(1.5), 2.0);
    QCOMPARE(Formula::JetRound(-2.5), -2.0);
    // With one place, 1.25 goes to 1.2 and 1.35 to 1.4 (the even digit in each case), while 1.26
    // is not a tie and rounds up to 1.3.
    QCOMPARE(Formula::JetRound(1.25, 1), 1.2);
    QCOMPARE(Formula::JetRound(1.35, 1), 1.4);
    QCOMPARE(Formula::JetRound(1.26, 1), 1.3);
    // ResultFormat gives the zero text of a format: two places after the dot yield "0.00".
    QCOMPARE(Formula::ResultFormat(QStringLiteral("999999999.99")), QStringLiteral("0.00"));
}

void TestFormula::dependsOnIgnoresCase()
{
    // A reference counts only as a whole bracketed name, compared without case. "[Area2]" does not
    // contain Area, and a bare Area outside brackets is not a reference.
    QVERIFY(Formula::DependsOn(QStringLiteral("[Area]*2"), QStringLiteral("area")));
    QVERIFY(!Formula::DependsOn(QStringLiteral("[Area2]*2"), QStringLiteral("Area")));
    QVERIFY(!Formula::DependsOn(QStringLiteral("Area*2"), QStringLiteral("Area")));
}

// No QApplication is created, because these tests only compute values and strings.
QTEST_APPLESS_MAIN(TestFormula)
#include "tst_formula.moc"
