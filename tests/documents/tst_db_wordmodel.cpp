// The template store on a real database: which templates a document is
// offered, saving and deleting, and the templates a new database ships.
#include "TestDb.h"

#include "db/DefaultTemplates.h"
#include "documents/WordModelStore.h"

#include <QSqlQuery>
#include <QtTest>

// QtTest calls init before and cleanup after each test function, so every test runs against its
// own opened test database. A new database already holds the shipped templates (see
// freshDatabaseHasTheDefaults), so tests that need an exact set of rows clear TWordModel first.
class TestDbWordModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selectionOffers_data();
    void selectionOffers();
    void managementListsEveryTemplateInOrder();
    void saveAndRead();
    void saveRefusesEmptyName();
    void shortContentCountsAsEmpty();
    void updateOfGoneRowFails();
    void deleteRemovesTheRow();
    void freshDatabaseHasTheDefaults();

private:
    int add(const QString &name, int useType, int resType, bool enabled);
    QStringList names(const QString &sql, const QVariantList &params);

    TDM m_dm;
    // m_dm is the handle every store call and raw SQL in these tests goes through; m_db opens it
    // in init and closes it in cleanup.
    TestDb m_db;
};

void TestDbWordModel::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
}

void TestDbWordModel::cleanup()
{
    m_db.tearDown();
}

// Saves a row with no content through WordModelStore::save and returns the new ID, or -1 when the
// save is refused, so callers check for a value above zero.
int TestDbWordModel::add(const QString &name, int useType, int resType, bool enabled)
{
    WordModelStore::Row row;
    row.name = name;
    row.useType = useType;
    row.resType = resType;
    row.enabled = enabled;
    const WordModelStore::Result r = WordModelStore::save(m_dm, row);
    return r.ok ? r.id : -1;
}

QStringList TestDbWordModel::names(const QString &sql, const QVariantList &params)
{
    QStringList out;
    auto q = m_dm.select(sql, params);
    // A failed query yields a marker entry rather than an empty list, so it cannot pass a case
    // that expects nothing offered.
    if (!q)
        return {QStringLiteral("<query failed>")};
    // The column is found by name, so the selected columns of selectionSql and listSql may come in
    // any order.
    const int col = q->record().indexOf(QStringLiteral("ModelName"));
    while (q->next())
        out << q->value(col).toString();
    return out;
}

// Each case gives a lot type (resType), a document kind (useType) and the names offered, in order.
// Templates saved with resType 13 are offered for any lot type: for resType 4 only that one
// matches, because the resType-4 template is disabled. For useType 0 the useType-1 templates drop
// out, and useType 2 has only disabled templates, so nothing is offered.
void TestDbWordModel::selectionOffers_data()
{
    QTest::addColumn<int>("resType");
    QTest::addColumn<int>("useType");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("house deal: own type and every type") << 3 << 1
                                                         << QStringList{QStringLiteral("房产成交"), QStringLiteral("通用成交")};
    QTest::newRow("shop deal: every type only") << 4 << 1 << QStringList{QStringLiteral("通用成交")};
    QTest::newRow("house bid: other kind excluded") << 3 << 0 << QStringList{QStringLiteral("房产报价")};
    QTest::newRow("notice: disabled never offered") << 3 << 2 << QStringList{};
}

void TestDbWordModel::selectionOffers()
{
    QFETCH(int, resType);
    QFETCH(int, useType);
    QFETCH(QStringList, offered);
    // Clears the shipped templates, which have resType 13 and would otherwise appear in every
    // case.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel")));
    QVERIFY(add(QStringLiteral("房产成交"), 1, 3, true) > 0);
    QVERIFY(add(QStringLiteral("通用成交"), 1, 13, true) > 0);
    QVERIFY(add(QStringLiteral("商铺停用"), 1, 4, false) > 0);
    QVERIFY(add(QStringLiteral("房产报价"), 0, 3, true) > 0);
    QVERIFY(add(QStringLiteral("停用通知"), 2, 13, false) > 0);
    QVERIFY(add(QStringLiteral("停用通知房产"), 2, 3, false) > 0);

    QVariantList params;
    const QString sql = WordModelStore::selectionSql(resType, useType, &params);
    // The lot type must be bound through params, not written into the SQL text; for resType 3 or 4
    // the digit must not appear.
    QVERIFY(!sql.contains(QString::number(resType)));
    QCOMPARE(names(sql, params), offered);
}

// The expected order matches ordering by useType and then by name. useType 0 gives "A" then "B
// 停用", and useType 1 gives "A" then "乙". Ordering by name alone would put the two "A" rows
// together. Disabled templates are listed too.
void TestDbWordModel::managementListsEveryTemplateInOrder()
{
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel")));
    add(QStringLiteral("乙"), 1, 3, true);
    add(QStringLiteral("B 停用"), 0, 3, false);
    add(QStringLiteral("A"), 1, 13, true);
    add(QStringLiteral("A"), 0, 5, true);
    QCOMPARE(names(WordModelStore::listSql(), {}),
             (QStringList{QStringLiteral("A"), QStringLiteral("B 停用"), QStringLiteral("A"), QStringLiteral("乙")}));
}

void TestDbWordModel::saveAndRead()
{
    WordModelStore::Row row;
    // Surrounding blanks are trimmed on save; the name read back has none.
    row.name = QStringLiteral("  成交确认书（房产）  ");
    row.useType = 1;
    row.resType = 3;
    row.enabled = false;
    row.content = QStringLiteral("<html><body><p>成交确认书：[&lt;竞得人&gt;]竞得[&lt;拍品名称&gt;]，"
                                 "成交总价[&lt;成交总价&gt;]。</p></body></html>")
                      .toUtf8();
    WordModelStore::Result r = WordModelStore::save(m_dm, row);
    QVERIFY2(r.ok, qPrintable(r.message));
    std::optional<WordModelStore::Row> back = WordModelStore::read(m_dm, r.id);
    QVERIFY(back);
    QCOMPARE(back->name, QStringLiteral("成交确认书（房产）"));
    QCOMPARE(back->useType, 1);
    QCOMPARE(back->resType, 3);
    QCOMPARE(back->enabled, false);
    QCOMPARE(back->content, row.content);
    QVERIFY(WordModelStore::templateText(m_dm, r.id)->contains(QStringLiteral("[&lt;竞得人&gt;]")));

    // The row read back carries its ID, so this save updates in place: r.id stays the same. The
    // content, left untouched, survives the update.
    back->enabled = true;
    back->resType = 13;
    r = WordModelStore::save(m_dm, *back);
    QVERIFY(r.ok);
    QCOMPARE(r.id, back->id);
    back = WordModelStore::read(m_dm, r.id);
    QVERIFY(back && back->enabled && back->resType == 13);
    QCOMPARE(back->content, row.content);
}

void TestDbWordModel::saveRefusesEmptyName()
{
    // Counting before and after shows that a refused save writes no row.
    const double before = m_dm.GetFltDataBySQL(QStringLiteral("count(*) from TWordModel"));
    // A null name and a blank-only name get the same refusal, so blanks are trimmed before the
    // emptiness check.
    for (const QString &name : {QString(), QStringLiteral("  ")}) {
        WordModelStore::Row row;
        row.name = name;
        const WordModelStore::Result r = WordModelStore::save(m_dm, row);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("摸板名称不能为空！"));
    }
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("count(*) from TWordModel")), before);
}

void TestDbWordModel::shortContentCountsAsEmpty()
{
    const int id = add(QStringLiteral("短"), 0, 0, true);
    // Written with raw SQL, bypassing save. With 100 bytes, both templateText and read report
    // empty content; with 101 bytes, all of them come back.
    QVERIFY(m_dm.exec(QStringLiteral("update TWordModel set ModelContent=? where ID=?"),
                      {QByteArray(100, 'x'), id}));
    const std::optional<QString> empty = WordModelStore::templateText(m_dm, id);
    QVERIFY(empty && empty->isEmpty());
    QVERIFY(WordModelStore::read(m_dm, id)->content.isEmpty());
    QVERIFY(m_dm.exec(QStringLiteral("update TWordModel set ModelContent=? where ID=?"),
                      {QByteArray(101, 'x'), id}));
    QCOMPARE(WordModelStore::templateText(m_dm, id)->size(), 101);
    QCOMPARE(WordModelStore::read(m_dm, id)->content.size(), 101);
}

void TestDbWordModel::updateOfGoneRowFails()
{
    const int id = add(QStringLiteral("将被删除"), 0, 0, true);
    // The row is deleted behind the store's back. A save with its ID then fails with the save
    // error instead of inserting a new row, and both readers find nothing.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel where ID=?"), {id}));
    WordModelStore::Row row;
    row.id = id;
    row.name = QStringLiteral("改名");
    const WordModelStore::Result r = WordModelStore::save(m_dm, row);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("保存数据发生错误！"));
    QString error;
    QVERIFY(!WordModelStore::read(m_dm, id, &error));
    QVERIFY(!WordModelStore::templateText(m_dm, id));
}

void TestDbWordModel::deleteRemovesTheRow()
{
    const int keep = add(QStringLiteral("保留"), 0, 0, true);
    const int gone = add(QStringLiteral("删除"), 0, 0, true);
    QVERIFY(WordModelStore::remove(m_dm, gone).ok);
    QVERIFY(!WordModelStore::read(m_dm, gone));
    QVERIFY(WordModelStore::read(m_dm, keep));
    // Deleting it again (another desk was first) says so.
    const WordModelStore::Result again = WordModelStore::remove(m_dm, gone);
    QVERIFY(!again.ok);
    QCOMPARE(again.message, QStringLiteral("删除数据发生错误！"));
}

// A new database ships one template per useType from 0 to 3, each with resType 13 and NowUse 1.
// Each one's content equals the HTML in DefaultTemplates::all() at that index and holds the
// current-date placeholder.
void TestDbWordModel::freshDatabaseHasTheDefaults()
{
    auto q = m_dm.select(QStringLiteral("select ModelName, UseType, ResType, NowUse, ModelContent from TWordModel "
                                        "order by UseType"));
    QVERIFY(q);
    const QStringList expected{QStringLiteral("最高报价确认书"), QStringLiteral("成交确认书"),
                               QStringLiteral("竞买资格确认通知书"), QStringLiteral("服务费收缴核算单")};
    int kind = 0;
    while (q->next()) {
        // kind counts the rows and is also the expected useType. This check stops an extra row
        // from indexing past the list, and the final count catches missing rows.
        QVERIFY(kind < expected.size());
        QCOMPARE(q->value(0).toString(), expected.at(kind));
        QCOMPARE(q->value(1).toInt(), kind);
        QCOMPARE(q->value(2).toInt(), 13);
        QCOMPARE(q->value(3).toInt(), 1);
        const QString html = QString::fromUtf8(q->value(4).toByteArray());
        QCOMPARE(html, DefaultTemplates::all().at(kind).html);
        QVERIFY(html.contains(QStringLiteral("[&lt;当前日期&gt;]")));
        ++kind;
    }
    QCOMPARE(kind, 4);
    // Each kind is offered for any lot type, with no other choice.
    for (int useType = 0; useType < 4; ++useType) {
        QVariantList params;
        // No template in the new database has resType 6, so each kind's single match shows that
        // resType 13 is offered for an arbitrary lot type.
        const QString sql = WordModelStore::selectionSql(6, useType, &params);
        QCOMPARE(names(sql, params), QStringList{expected.at(useType)});
    }
}

QTEST_MAIN(TestDbWordModel)
#include "tst_db_wordmodel.moc"
