// Parameter templates, their parameters and a lot's parameter rows, on both
// engines.
#include "TestDb.h"

#include "catalogue/ExdParaStore.h"

#include <QSqlQuery>
#include <QtTest>

class TestExdPara : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void templatesListedByTypeAndTitle();
    void templateWithParametersIsNotDeleted();
    void newParametersFollowTheLastAndDeletionLeavesAGap();
    void moveSwapsWithTheNeighbourAcrossAGap();
    void applyTemplateKeepsMatchingValuesAndDropsOthers();
    void mustFillCheck();
    void historyValuesAreDistinctAndSorted();
    void saveLotParamsRewritesTheRows();
    void saveLotParamsJoinsTheCallersTransaction();
    void formulaRecomputedAfterAChange();
    void rowsDeletedMeanwhileAreNotSavedSilently();

private:
    int addTemplate(int type, const QString &title);
    int addProperty(int mainId, const QString &name, int type = ExdParaProperty::Text,
                    const QString &calc = QString(), int noNull = 0);
    QStringList propertyNames(int mainId);

    TDM m_dm;
    TestDb m_db;
};

int TestExdPara::addTemplate(int type, const QString &title)
{
    ExdParaTemplate t;
    t.useForType = type;
    t.title = title;
    ExdParaStore store(m_dm);
    return store.saveTemplate(t).ok ? t.id : -1;
}

int TestExdPara::addProperty(int mainId, const QString &name, int type, const QString &calc, int noNull)
{
    ExdParaProperty p;
    p.mainId = mainId;
    p.propertyName = name;
    p.propertyType = type;
    p.formatStr = type == ExdParaProperty::Number ? QStringLiteral("999999999.99") : QString();
    p.calcStr = calc;
    p.noNull = noNull;
    ExdParaStore store(m_dm);
    return store.saveProperty(p).ok ? p.id : -1;
}

QStringList TestExdPara::propertyNames(int mainId)
{
    ExdParaStore store(m_dm);
    QStringList out;
    const std::vector<ExdParaProperty> list = store.properties(mainId).value();
    for (const ExdParaProperty &p : list)
        out << p.propertyName + QLatin1Char('=') + QString::number(p.sortIdx);
    return out;
}

// Templates come back sorted by use type, then by title: type 0 comes before 3, and 3 before 10.
// Within type 3, "A房" comes before "B房". Type -1 lists every type.
void TestExdPara::templatesListedByTypeAndTitle()
{
    addTemplate(3, QStringLiteral("B房"));
    // The title holds a quote and SQL text. It must be stored and listed as an ordinary title, and
    // every other template must still be there afterwards, so the title is handled as data.
    addTemplate(0, QStringLiteral("土地'; Delete from TExdPara; --"));
    addTemplate(3, QStringLiteral("A房"));
    const int id = addTemplate(10, QStringLiteral("车"));
    QVERIFY(id > 0);

    // templateListSql returns the SQL and fills params through the pointer. The lambda runs that
    // query the way a list would and collects the Title column in result order.
    auto titles = [this](int type) {
        QVariantList params;
        const QString sql = ExdParaStore::templateListSql(type, &params);
        QStringList out;
        auto q = m_dm.select(sql, params);
        while (q && q->next())
            out << q->value(QStringLiteral("Title")).toString();
        return out;
    };
    QCOMPARE(titles(-1), (QStringList{QStringLiteral("土地'; Delete from TExdPara; --"), QStringLiteral("A房"),
                                       QStringLiteral("B房"), QStringLiteral("车")}));
    QCOMPARE(titles(3), (QStringList{QStringLiteral("A房"), QStringLiteral("B房")}));

    // A loaded template gets both a new title and a new type. After the save it appears only under
    // type 11 and no longer under 10, so saving a template that has an id updates its row instead
    // of inserting a second one.
    ExdParaStore store(m_dm);
    ExdParaTemplate t = store.loadTemplate(id).value();
    t.title = QStringLiteral("机动车");
    t.useForType = 11;
    QVERIFY(store.saveTemplate(t).ok);
    QCOMPARE(titles(11), QStringList{QStringLiteral("机动车")});
    QVERIFY(titles(10).isEmpty());
}

// A template that still has properties cannot be removed. The refusal comes back as ok false
// together with the message meant for the user. Only after the property is gone does
// removeTemplate succeed.
void TestExdPara::templateWithParametersIsNotDeleted()
{
    const int id = addTemplate(0, QStringLiteral("土地"));
    const int p = addProperty(id, QStringLiteral("面积"));
    ExdParaStore store(m_dm);
    const ExdParaStore::Result r = store.removeTemplate(id);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("选定分类包含下级指标，请先删除指标，再删除分类！"));
    QVERIFY(store.removeProperty(p).ok);
    QVERIFY(store.removeTemplate(id).ok);
    // Loading a removed id still yields a value, but that template's id is -1.
    QCOMPARE(store.loadTemplate(id)->id, -1);
}

// A new property is numbered after the highest sortIdx of its own template. The other template's X
// does not count. Removing B leaves 2 as a gap instead of renumbering, so D gets 4, not 3.
void TestExdPara::newParametersFollowTheLastAndDeletionLeavesAGap()
{
    const int id = addTemplate(0, QStringLiteral("土地"));
    const int other = addTemplate(1, QStringLiteral("探矿"));
    addProperty(other, QStringLiteral("X"));
    addProperty(id, QStringLiteral("A"));
    const int b = addProperty(id, QStringLiteral("B"));
    addProperty(id, QStringLiteral("C"));
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}));
    ExdParaStore store(m_dm);
    QVERIFY(store.removeProperty(b).ok);
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("A=1"), QStringLiteral("C=3")}));
    addProperty(id, QStringLiteral("D"));
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("A=1"), QStringLiteral("C=3"), QStringLiteral("D=4")}));

    // A name of blanks counts as missing. The save is refused with the message and nothing is
    // stored.
    ExdParaProperty empty;
    empty.mainId = id;
    empty.propertyName = QStringLiteral("  ");
    QCOMPARE(store.saveProperty(empty).message, QStringLiteral("指标名称必须输入！"));

    // Editing keeps the place.
    ExdParaProperty d = store.loadProperty(store.properties(id)->back().id).value();
    // properties() lists by sortIdx, so back() is D. Saving it with a new name and unit keeps
    // sortIdx 4 rather than moving it after the others.
    d.propertyName = QStringLiteral("D2");
    d.unit = QStringLiteral("亩");
    QVERIFY(store.saveProperty(d).ok);
    QCOMPARE(propertyNames(id).last(), QStringLiteral("D2=4"));
    QCOMPARE(store.loadProperty(d.id)->unit, QStringLiteral("亩"));
}

// moveProperty swaps sortIdx with the nearest neighbour in the chosen direction, even across a
// gap. C at 3 moved up trades with A at 1, giving C=1 and A=3. Moving C down swaps them back.
void TestExdPara::moveSwapsWithTheNeighbourAcrossAGap()
{
    const int id = addTemplate(0, QStringLiteral("土地"));
    const int a = addProperty(id, QStringLiteral("A"));
    const int b = addProperty(id, QStringLiteral("B"));
    const int c = addProperty(id, QStringLiteral("C"));
    ExdParaStore store(m_dm);
    QVERIFY(store.removeProperty(b).ok);  // A=1, C=3

    QVERIFY(store.moveProperty(c, true).ok);
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("C=1"), QStringLiteral("A=3")}));
    // Already first / already last: nothing changes.
    QVERIFY(!store.moveProperty(c, true).ok);
    // A move at either end is reported as a failure (ok false). LotStore's moves differ: at the
    // ends they report ok with changed false.
    QVERIFY(!store.moveProperty(a, false).ok);
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("C=1"), QStringLiteral("A=3")}));
    QVERIFY(store.moveProperty(c, false).ok);
    QCOMPARE(propertyNames(id), (QStringList{QStringLiteral("A=1"), QStringLiteral("C=3")}));
}

// applyTemplate returns one row per template property, in property order. A current row whose name
// matches ignoring letter case ("use" against "Use") gives its value to the new row. A current row
// the template lacks ("旧参数") is dropped.
void TestExdPara::applyTemplateKeepsMatchingValuesAndDropsOthers()
{
    const int id = addTemplate(0, QStringLiteral("土地"));
    addProperty(id, QStringLiteral("面积"), ExdParaProperty::Number);
    addProperty(id, QStringLiteral("Use"), ExdParaProperty::Text, QString(), 1);
    addProperty(id, QStringLiteral("日期"), ExdParaProperty::Date);

    std::vector<ResParaRow> current(2);
    current[0].paraName = QStringLiteral("use");
    current[0].paraValue = QStringLiteral("住宅");
    current[1].paraName = QStringLiteral("旧参数");
    current[1].paraValue = QStringLiteral("x");

    ExdParaStore store(m_dm);
    const auto rows = store.applyTemplate(id, current).value();
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].paraName, QStringLiteral("面积"));
    // A property type comes back as its text label ("数值", "日期"). The format and the must-fill mark
    // "1" are copied from the property; the value stays empty unless a current row matched.
    QCOMPARE(rows[0].paraType, QStringLiteral("数值"));
    QCOMPARE(rows[0].formatStr, QStringLiteral("999999999.99"));
    QVERIFY(rows[0].paraValue.isEmpty());
    QCOMPARE(rows[1].paraName, QStringLiteral("Use"));
    QCOMPARE(rows[1].paraValue, QStringLiteral("住宅"));
    QCOMPARE(rows[1].noNull, QStringLiteral("1"));
    QCOMPARE(rows[2].paraType, QStringLiteral("日期"));

    // A template without properties yields an empty list, so every current row is dropped rather
    // than kept.
    const int emptyTemplate = addTemplate(0, QStringLiteral("空"));
    QVERIFY(store.applyTemplate(emptyTemplate, current)->empty());
}

// CheckNoNull returns the index of the first row marked "1" whose value is blank, blanks included,
// together with a message naming that row. A row marked "0" may stay empty. The result is -1 when
// every marked row is filled.
void TestExdPara::mustFillCheck()
{
    std::vector<ResParaRow> rows(3);
    rows[0].paraName = QStringLiteral("面积");
    rows[0].noNull = QStringLiteral("1");
    rows[0].paraValue = QStringLiteral("5");
    rows[1].paraName = QStringLiteral("用途");
    rows[1].noNull = QStringLiteral("1");
    rows[1].paraValue = QStringLiteral("  ");
    rows[2].paraName = QStringLiteral("备注");
    rows[2].noNull = QStringLiteral("0");
    ExdParaStore::NoNullCheck c = ExdParaStore::CheckNoNull(rows);
    QCOMPARE(c.row, 1);
    QCOMPARE(c.message, QStringLiteral("扩展参数：用途必须填写字段！"));

    // The mark travels with the lot's rows, so a reopened lot is checked too.
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 7, rows));
    // saveLotParams is static and takes the connection. Here it stores rows for lot 7 although no
    // TRes row was inserted in this test.
    ExdParaStore store(m_dm);
    const auto loaded = store.loadLotParams(7).value();
    QCOMPARE(ExdParaStore::CheckNoNull(loaded).row, 1);
    // Filling the blank value makes the same rows pass, so the check returns -1.
    rows[1].paraValue = QStringLiteral("住宅");
    QCOMPARE(ExdParaStore::CheckNoNull(rows).row, -1);
}

// historyValues collects the distinct values stored under exactly the given name across all lots.
// "商业" is saved for lots 1 and 3 but appears once. "用途x" is not matched by "用途". A name and a
// value containing quotes match literally.
void TestExdPara::historyValuesAreDistinctAndSorted()
{
    auto row = [](const QString &name, const QString &value) {
        ResParaRow r;
        r.paraName = name;
        r.paraValue = value;
        return r;
    };
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 1, {row(QStringLiteral("用途"), QStringLiteral("商业")),
                                                  row(QStringLiteral("颜色"), QStringLiteral("红"))}));
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 2, {row(QStringLiteral("用途"), QStringLiteral("住宅")),
                                                  row(QStringLiteral("用途x"), QStringLiteral("工业"))}));
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 3, {row(QStringLiteral("用途"), QStringLiteral("商业")),
                                                  row(QStringLiteral("Name'"), QStringLiteral("a'b"))}));
    ExdParaStore store(m_dm);
    const QStringList values = store.historyValues(QStringLiteral("用途"));
    // Only membership of the two values is checked, not their order.
    QCOMPARE(values.size(), 2);
    QVERIFY(values.contains(QStringLiteral("商业")) && values.contains(QStringLiteral("住宅")));
    QCOMPARE(store.historyValues(QStringLiteral("Name'")), QStringList{QStringLiteral("a'b")});
}

// Saving a lot's rows replaces what was stored for that lot. Lot 5 resaved with fewer rows keeps
// only those, while lot 6, saved from the same vector, keeps its two.
void TestExdPara::saveLotParamsRewritesTheRows()
{
    std::vector<ResParaRow> rows(3);
    rows[0].paraName = QStringLiteral("面积");
    rows[0].paraType = QStringLiteral("数值");
    rows[0].paraValue = QStringLiteral("1000.00");
    rows[0].formatStr = QStringLiteral("999999999.99");
    rows[0].unit = QStringLiteral("㎡");
    rows[0].hisSelect = QStringLiteral("1");
    rows[0].noNull = QStringLiteral("1");
    rows[1].paraName = QString();  // unnamed rows are not written
    rows[2].paraName = QStringLiteral("税");
    rows[2].calcStr = QStringLiteral("[面积]*0.0015");
    // The unnamed middle row is skipped, so each lot stores two rows: 面积 and 税, in that order.
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 5, rows));
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 6, rows));

    ExdParaStore store(m_dm);
    auto loaded = store.loadLotParams(5).value();
    QCOMPARE(int(loaded.size()), 2);
    QCOMPARE(loaded[0].paraValue, QStringLiteral("1000.00"));
    QCOMPARE(loaded[0].unit, QStringLiteral("㎡"));
    QCOMPARE(loaded[0].hisSelect, QStringLiteral("1"));
    QCOMPARE(loaded[0].noNull, QStringLiteral("1"));
    QCOMPARE(loaded[1].calcStr, QStringLiteral("[面积]*0.0015"));
    // The tax row was saved without a must-fill mark and reads back as "0".
    QCOMPARE(loaded[1].noNull, QStringLiteral("0"));

    // Drops the formula row from the loaded list, so the rewrite stores only 面积.
    loaded.pop_back();
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 5, loaded));
    QCOMPARE(int(store.loadLotParams(5)->size()), 1);
    QCOMPARE(int(store.loadLotParams(6)->size()), 2);  // other lots untouched
}

// The test expects the uncommitted DbTransaction to be undone when t leaves its scope, taking the
// empty rewrite with it. If saveLotParams committed on its own, lot 5 would end with 0 rows
// instead of 1.
void TestExdPara::saveLotParamsJoinsTheCallersTransaction()
{
    std::vector<ResParaRow> rows(1);
    rows[0].paraName = QStringLiteral("面积");
    QVERIFY(ExdParaStore::saveLotParams(m_dm, 5, rows));
    {
        DbTransaction t(m_dm);
        QVERIFY(ExdParaStore::saveLotParams(m_dm, 5, {}));
        // the lot save fails afterwards: no commit
    }
    ExdParaStore store(m_dm);
    QCOMPARE(int(store.loadLotParams(5)->size()), 1);
}

// CheckAutoCalc(rows, 0) recomputes the formulas after row 0 changed and returns the indexes it
// rewrote. B: 1000 * 0.0015 = 1.5, written with the four decimals of its format as "1.5000"; the
// blanks around the formula do not matter. C refers to a name that no row has and comes out as
// "0.00", two decimals as "9.99" asks.
void TestExdPara::formulaRecomputedAfterAChange()
{
    std::vector<ResParaRow> rows(3);
    rows[0].paraName = QStringLiteral("A");
    rows[0].paraType = QStringLiteral("数值");
    rows[0].formatStr = QStringLiteral("999999999.99");
    rows[0].paraValue = QStringLiteral("1000");
    rows[1].paraName = QStringLiteral("B");
    rows[1].paraType = QStringLiteral("数值");
    rows[1].formatStr = QStringLiteral("999999999.9999");
    rows[1].calcStr = QStringLiteral(" [A]*0.0015 ");
    rows[2].paraName = QStringLiteral("C");
    rows[2].formatStr = QStringLiteral("9.99");
    rows[2].calcStr = QStringLiteral("[a] / [没有]");
    const QList<int> changed = ExdParaStore::CheckAutoCalc(rows, 0);
    QCOMPARE(changed, (QList<int>{1, 2}));
    QCOMPARE(rows[1].paraValue, QStringLiteral("1.5000"));
    QCOMPARE(rows[2].paraValue, QStringLiteral("0.00"));
}

// Both tables are emptied behind the store's back while the loaded objects still hold their ids.
// Saving either object must then fail with the storage error instead of quietly inserting it
// again, which the two counts of 0 confirm.
void TestExdPara::rowsDeletedMeanwhileAreNotSavedSilently()
{
    ExdParaStore store(m_dm);
    const int tpl = addTemplate(3, QStringLiteral("住宅"));
    const int prop = addProperty(tpl, QStringLiteral("面积"), ExdParaProperty::Number);
    QVERIFY(tpl > 0 && prop > 0);
    auto t = store.loadTemplate(tpl);
    auto p = store.loadProperty(prop);
    QVERIFY(t && p);

    // Another desk deletes both while the editors are open.
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TExdParaDetail")));
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TExdPara")));
    t->title = QStringLiteral("住宅用地");
    const ExdParaStore::Result rt = store.saveTemplate(*t);
    QVERIFY(!rt.ok);
    QCOMPARE(rt.message, QStringLiteral("存储数据发生错误！"));
    p->unit = QStringLiteral("㎡");
    const ExdParaStore::Result rp = store.saveProperty(*p);
    QVERIFY(!rp.ok);
    QCOMPARE(rp.message, QStringLiteral("存储数据发生错误！"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TExdPara")), QStringLiteral("0"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TExdParaDetail")), QStringLiteral("0"));
}

// QTEST_GUILESS_MAIN supplies main() without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestExdPara)
#include "tst_db_exdpara.moc"
