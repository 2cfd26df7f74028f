// Calculated display fields: their store, the evaluation of a formula over
// the display variables, and how the fields fill a template's items.
#include "TestDb.h"

#include "app/TDM.h"
#include "display/CalcFields.h"

#include <QtTest>

namespace {
// Builds the variable list from "[<key>]=value" lines through CalcFields::variablesFromLines, so
// each data row states its variables in the same form as the lines the desk writes.
DisplayVariableList vars(const QStringList &lines)
{
    return CalcFields::variablesFromLines(lines);
}

// Makes a template item with only its text set; every other member keeps its default value.
TDisplayText item(const QString &text)
{
    TDisplayText t;
    t.Text = text;
    return t;
}

// Collects the items' texts in their order, so a whole template can be checked in one QCOMPARE.
QStringList texts(const QList<TDisplayText> &items)
{
    QStringList out;
    for (const TDisplayText &t : items)
        out << t.Text;
    return out;
}

// Builds an unsaved field; its id keeps the default, and save() is expected to replace it with a
// positive row id.
CalcField field(const QString &name, int type, const QString &format, const QString &unit, const QString &calc)
{
    CalcField f;
    f.propertyName = name;
    f.propertyType = type;
    f.formatStr = format;
    f.unit = unit;
    f.calcStr = calc;
    return f;
}
} // namespace

class TestCalcFields : public QObject
{
    Q_OBJECT
private slots:
    // Each test opens a fresh database through the macro and cleanup tears it down, so fields
    // saved in one test never reach the next.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void storeKeepsFieldsAndListsThemByName();
    void storeRefusesBlankNameAndReportsMissingRow();

    void evaluation_data();
    void evaluation();
    void formatFloat_data();
    void formatFloat();

    void applyFillsUsedFieldsOnly();
    void applyStopsAtNumberFieldWithoutNumber();
    void readyCalcParaReadsTheStoredFields();
    void readyCalcParaFailsWhenFieldsCannotBeRead();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestCalcFields::storeKeepsFieldsAndListsThemByName()
{
    CalcField b = field(QStringLiteral(" b单价 "), CalcField::Number, QStringLiteral("0.00"), QStringLiteral("元"),
                        QStringLiteral("[<总价>]*10000/[<面积>]"));
    CalcField a = field(QStringLiteral("a地价"), CalcField::Text, {}, {}, QStringLiteral("1+1"));
    QVERIFY(CalcFields::save(m_dm, b).ok);
    QVERIFY(CalcFields::save(m_dm, a).ok);
    // save() writes the new row's id back into the struct it was given; two distinct positive ids
    // show two inserts rather than one row overwritten.
    QVERIFY(b.id > 0 && a.id > 0 && a.id != b.id);
    QCOMPARE(b.propertyName, QStringLiteral("b单价")); // blanks around a name would hide its placeholder

    auto loaded = CalcFields::load(m_dm, b.id);
    QVERIFY(loaded);
    QCOMPARE(loaded->propertyName, QStringLiteral("b单价"));
    QCOMPARE(loaded->propertyType, int(CalcField::Number));
    QCOMPARE(loaded->formatStr, QStringLiteral("0.00"));
    QCOMPARE(loaded->unit, QStringLiteral("元"));
    QCOMPARE(loaded->calcStr, QStringLiteral("[<总价>]*10000/[<面积>]"));

    // Saving a loaded field that still carries its id updates that row instead of adding one; the
    // reload below proves the new formula was stored.
    loaded->calcStr = QStringLiteral("[<总价>]");
    QVERIFY(CalcFields::save(m_dm, *loaded).ok);
    QCOMPARE(CalcFields::load(m_dm, b.id)->calcStr, QStringLiteral("[<总价>]"));

    // The list window's order is by name; the evaluation keeps creation order.
    auto q = m_dm.select(CalcFields::listSql());
    QVERIFY(q);
    QStringList listed;
    while (q->next())
        listed << q->value(QStringLiteral("PropertyName")).toString();
    QCOMPARE(listed, (QStringList{QStringLiteral("a地价"), QStringLiteral("b单价")}));
    // loadAll follows creation order: b was saved first, so it comes first, although "a地价" sorts
    // before it by name.
    auto all = CalcFields::loadAll(m_dm);
    QVERIFY(all);
    QCOMPARE(all->size(), 2);
    QCOMPARE(all->at(0).id, b.id);

    // After removal, load() finds nothing for that id and loadAll counts only the one remaining
    // field.
    QVERIFY(CalcFields::remove(m_dm, b.id).ok);
    QCOMPARE(CalcFields::loadAll(m_dm)->size(), 1);
    QVERIFY(!CalcFields::load(m_dm, b.id));
}

void TestCalcFields::storeRefusesBlankNameAndReportsMissingRow()
{
    // A name of blanks only is trimmed to nothing and refused with a message, and no row is
    // written.
    CalcField f = field(QStringLiteral("  "), 0, {}, {}, QStringLiteral("1"));
    const CalcFields::Result r = CalcFields::save(m_dm, f);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("指标名称必须输入！"));
    QCOMPARE(CalcFields::loadAll(m_dm)->size(), 0);

    // Another desk removed the row meanwhile.
    const CalcFields::Result gone = CalcFields::remove(m_dm, 4711);
    QVERIFY(!gone.ok);
    QCOMPARE(gone.message, QStringLiteral("删除数据发生错误！"));
    // A save carrying an id that has no row becomes an update that touches nothing, and it is
    // reported as a store error.
    CalcField stale = field(QStringLiteral("x"), 0, {}, {}, QString());
    stale.id = 4711;
    QCOMPARE(CalcFields::save(m_dm, stale).message, QStringLiteral("存储数据发生错误！"));
}

void TestCalcFields::evaluation_data()
{
    // Each row gives a formula, the variable lines and the exact string expected from
    // GetCalcReesult; every failing case expects "0" rather than an error.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    const QString total = QStringLiteral("[<总价>]*10000");
    // 1.5 * 10000 = 15000, and the result is printed without trailing decimals.
    QTest::newRow("total in 万元 times 10000") << total << QStringList{QStringLiteral("[<总价>]=1.5000")}
                                             << QStringLiteral("15000");
    QTest::newRow("missing line counts as 0") << total << QStringList{QStringLiteral("[<单价>]=3")}
                                            << QStringLiteral("0");
    QTest::newRow("empty value counts as 0") << total << QStringList{QStringLiteral("[<总价>]=")}
                                           << QStringLiteral("0");
    QTest::newRow("blank value counts as 0") << total << QStringList{QStringLiteral("[<总价>]=  ")}
                                           << QStringLiteral("0");
    // With two lines for [<总价>], the first one (2) is used: 2 * 10000 = 20000.
    QTest::newRow("first line of a key wins")
        << total << QStringList{QStringLiteral("[<总价>]=2"), QStringLiteral("[<总价>]=3")} << QStringLiteral("20000");
    // "[<总价 >]" has an inner blank and "总价=3" lacks the brackets, so neither line matches and the
    // value counts as 0.
    QTest::newRow("key must match exactly")
        << total << QStringList{QStringLiteral("[<总价 >]=2"), QStringLiteral("总价=3")} << QStringLiteral("0");
    // The grouped value "15,000" is read as 15000, so 15000 / 100 = 150.
    QTest::newRow("thousands separators as shown")
        << QStringLiteral("[<总价>]/100") << QStringList{QStringLiteral("[<总价>]=15,000")} << QStringLiteral("150");
    // (1.5 * 10000 - 500) / 50 = 14500 / 50 = 290.
    QTest::newRow("two placeholders and parentheses")
        << QStringLiteral("([<总价>]*10000 - 500)/[<面积>]")
        << QStringList{QStringLiteral("[<总价>]=1.5000"), QStringLiteral("[<面积>]=50")} << QStringLiteral("290");
    // The substituted -5 acts as a single value: 10 - (-5) = 15.
    QTest::newRow("negative value keeps precedence")
        << QStringLiteral("10-[<差额>]") << QStringList{QStringLiteral("[<差额>]=-5")} << QStringLiteral("15");
    // An "=" inside the value leaves no number to use, so the whole formula gives 0.
    QTest::newRow("value with = inside the line")
        << QStringLiteral("[<a>]+1") << QStringList{QStringLiteral("[<a>]=2=3")} << QStringLiteral("0");
    QTest::newRow("text value gives 0") << total << QStringList{QStringLiteral("[<总价>]=一百万")}
                                      << QStringLiteral("0");
    // The value "1+2" is not worked out as an expression; it is not a number, so the formula gives
    // 0.
    QTest::newRow("value is data, not formula")
        << QStringLiteral("[<a>]*2") << QStringList{QStringLiteral("[<a>]=1+2")} << QStringLiteral("0");
    // The value "[<a>]" is not expanded a second time through the "[<[<a>]>]" line, so no 9
    // appears and the result is 0.
    QTest::newRow("value holding a placeholder is not substituted again")
        << QStringLiteral("[<a>]+1") << QStringList{QStringLiteral("[<a>]=[<a>]"), QStringLiteral("[<[<a>]>]=9")}
        << QStringLiteral("0");
    QTest::newRow("invalid formula gives 0") << QStringLiteral("[<总价>]*") << QStringList{QStringLiteral("[<总价>]=1")}
                                           << QStringLiteral("0");
    // Text shaped like a query is not sent to the database; it evaluates to 0 like any other
    // invalid formula.
    QTest::newRow("SQL text is not run") << QStringLiteral("count(*) from TCalcField") << QStringList{}
                                       << QStringLiteral("0");
    QTest::newRow("unclosed placeholder gives 0") << QStringLiteral("[<总价*2") << QStringList{}
                                                << QStringLiteral("0");
    // 1 / 0 yields "0" rather than an infinity string.
    QTest::newRow("division by zero gives 0")
        << QStringLiteral("1/[<面积>]") << QStringList{QStringLiteral("[<面积>]=0")} << QStringLiteral("0");
    // 1 * 10000 / 3 = 3333.333…, which the evaluator's Round cuts to two places: 3333.33.
    QTest::newRow("Round of the formula evaluator")
        << QStringLiteral("Round([<总价>]*10000/3, 2)") << QStringList{QStringLiteral("[<总价>]=1")}
        << QStringLiteral("3333.33");
    // In double arithmetic 0.1 + 0.2 is slightly above 0.3, yet the result string shows just 0.3.
    QTest::newRow("fraction shown without noise") << QStringLiteral("0.1+0.2") << QStringList{}
                                                << QStringLiteral("0.3");
}

void TestCalcFields::evaluation()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QCOMPARE(GetCalcReesult(formula, vars(lines)), expected);
}

void TestCalcFields::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.00") << QStringLiteral("0.00") << 15000.0 << QStringLiteral("15000.00");
    QTest::newRow("0.0000") << QStringLiteral("0.0000") << 1.5 << QStringLiteral("1.5000");
    // Under format "0", 2.5 gives 3: halves round up, not to the even neighbour.
    QTest::newRow("0 rounds half up") << QStringLiteral("0") << 2.5 << QStringLiteral("3");
    // 2.675 cannot be stored exactly as a double, yet the expected text is still 2.68.
    QTest::newRow("0.00 rounds 2.675 up") << QStringLiteral("0.00") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("grouping") << QStringLiteral("#,##0.00") << 1234567.891 << QStringLiteral("1,234,567.89");
    QTest::newRow("optional decimals") << QStringLiteral("0.##") << 1.5 << QStringLiteral("1.5");
    // "#" before the point drops the integer zero, so 0.5 shows as ".50".
    QTest::newRow("no integer zero") << QStringLiteral("#.00") << 0.5 << QStringLiteral(".50");
    QTest::newRow("negative") << QStringLiteral("0.00") << -3.456 << QStringLiteral("-3.46");
    // -0.001 rounds to zero at two places and shows without a minus sign.
    QTest::newRow("no -0.00") << QStringLiteral("0.00") << -0.001 << QStringLiteral("0.00");
    // The unquoted "约" and the quoted "成" are copied as plain text; 3.14 at one decimal place
    // gives 3.1.
    QTest::newRow("literal text kept") << QStringLiteral("约0.0\"成\"") << 3.14 << QStringLiteral("约3.1成");
    // Only the section before ";" is used, so -2.0 keeps its minus sign instead of taking the
    // parenthesised form.
    QTest::newRow("first section only") << QStringLiteral("0.0;(0.0)") << -2.0 << QStringLiteral("-2.0");
    QTest::newRow("empty format") << QString() << 15000.0 << QStringLiteral("15000");
    // A format with no digit placeholder returns its own text and shows no number.
    QTest::newRow("no digit places") << QStringLiteral("abc") << 1.0 << QStringLiteral("abc");
}

void TestCalcFields::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(CalcFields::FormatFloat(format, value), expected);
}

// Five fields over three items: only fields whose placeholder appears in an item are worked out,
// and each field fills just the first occurrence in an item.
void TestCalcFields::applyFillsUsedFieldsOnly()
{
    const QList<CalcField> fields = {
        field(QStringLiteral("总价元"), CalcField::Number, QStringLiteral("0.00"), QStringLiteral("元"),
              QStringLiteral("[<总价>]*10000")),
        field(QStringLiteral("坏公式"), CalcField::Text, {}, QStringLiteral("亩"), QStringLiteral("[<总价>]*")),
        field(QStringLiteral("坏数字"), CalcField::Number, QStringLiteral("0.00"), QStringLiteral("元"),
              QStringLiteral("1/")),
        field(QStringLiteral("未用"), CalcField::Number, QStringLiteral("0"), {}, QStringLiteral("1")),
        field(QStringLiteral("文本"), CalcField::Text, QStringLiteral("0.00"), {}, QStringLiteral("7/2")),
    };
    QList<TDisplayText> items = {
        item(QStringLiteral("成交 [<总价元>] / [<总价元>]")),
        item(QStringLiteral("[<坏公式>]|[<坏数字>]|[<文本>]")),
        item(QStringLiteral("总价元 without brackets")),
    };
    QStringList evaluated;
    // The spy records each formula before passing it to the real evaluator, so the test can count
    // which fields were evaluated.
    const CalcFields::Evaluator spy = [&evaluated](const QString &formula, const DisplayVariableList &v) {
        evaluated << formula;
        return GetCalcReesult(formula, v);
    };
    QVERIFY(CalcFields::ApplyCalcFields(fields, items, vars({QStringLiteral("[<总价>]=1.5000")}), spy));
    // 1.5 * 10000 = 15000, formatted "0.00" with unit 元, fills only the first [<总价元>]. The broken
    // formulas give "0"; the Number field still formats it as 0.00. A Text field ignores its
    // format, so 7/2 shows as 3.5.
    QCOMPARE(texts(items), (QStringList{
                               QStringLiteral("成交 15000.00元 / [<总价元>]"),
                               QStringLiteral("0亩|0.00元|3.5"),
                               QStringLiteral("总价元 without brackets"),
                           }));
    // The unused field was never worked out.
    QVERIFY(!evaluated.contains(QStringLiteral("1")));
    // Four fields appear in the items and each is evaluated once, even though 总价元 appears twice.
    QCOMPARE(evaluated.size(), 4);
}

// The stub returns a non-number only for 乙's formula, so ApplyCalcFields returns false: 甲 is
// already filled, and 乙 and the later 丙 stay as placeholders.
void TestCalcFields::applyStopsAtNumberFieldWithoutNumber()
{
    const QList<CalcField> fields = {
        field(QStringLiteral("甲"), CalcField::Number, QStringLiteral("0"), {}, QStringLiteral("a")),
        field(QStringLiteral("乙"), CalcField::Number, QStringLiteral("0"), {}, QStringLiteral("b")),
        field(QStringLiteral("丙"), CalcField::Number, QStringLiteral("0"), {}, QStringLiteral("c")),
    };
    QList<TDisplayText> items = {item(QStringLiteral("[<甲>] [<乙>] [<丙>]"))};
    const CalcFields::Evaluator evaluate = [](const QString &formula, const DisplayVariableList &) {
        return formula == QLatin1String("b") ? QStringLiteral("不是数") : QStringLiteral("1");
    };
    QVERIFY(!CalcFields::ApplyCalcFields(fields, items, {}, evaluate));
    QCOMPARE(items.at(0).Text, QStringLiteral("1 [<乙>] [<丙>]"));
}

void TestCalcFields::readyCalcParaReadsTheStoredFields()
{
    CalcField perMu = field(QStringLiteral("亩单价"), CalcField::Number, QStringLiteral("0.00"), QStringLiteral("元"),
                            QStringLiteral("[<总价>]*10000/[<面积>]"));
    QVERIFY(CalcFields::save(m_dm, perMu).ok);
    QList<TDisplayText> items = {item(QStringLiteral("亩单价：[<亩单价>]")), item(QStringLiteral("[<总价>]"))};
    // Display lines first, then the lot's extended parameters.
    const DisplayVariableList v =
        vars({QStringLiteral("[<总价>]=1.5000"), QStringLiteral("[<拍品名称>]=地块"), QStringLiteral("[<面积>]=3")});
    // ReadyCalcPara reads the stored fields itself: 1.5 * 10000 / 3 = 5000, shown as "5000.00元".
    // [<总价>] is a variable, not a field, so the second item is left as it was.
    QVERIFY(ReadyCalcPara(m_dm, items, v));
    QCOMPARE(texts(items), (QStringList{QStringLiteral("亩单价：5000.00元"), QStringLiteral("[<总价>]")}));
}

void TestCalcFields::readyCalcParaFailsWhenFieldsCannotBeRead()
{
    // With the field table dropped, the fields cannot be read; ReadyCalcPara returns false and
    // leaves the items untouched.
    QVERIFY(m_dm.exec(QStringLiteral("Drop table TCalcField")));
    QList<TDisplayText> items = {item(QStringLiteral("[<x>]"))};
    QVERIFY(!ReadyCalcPara(m_dm, items, {}));
    QCOMPARE(items.at(0).Text, QStringLiteral("[<x>]"));
}

QTEST_GUILESS_MAIN(TestCalcFields)
#include "tst_db_calcfields.moc"
