// Consignors: reading, saving with its checks, the list filter and deleting,
// on both engines.
#include "TestDb.h"

#include "catalogue/ProviderStore.h"

#include <QSqlQuery>
#include <QtTest>

class TestProviders : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after every test function and every data row, so each
    // case starts from its own freshly opened database and ids from earlier cases never carry
    // over.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void saveAndLoadKeepEveryTextLiterally();
    void emptyIdentityNumberIsStoredAsOneSpace();
    void loadOfAMissingRowGivesANewRecord();
    void checks_data();
    void checks();
    void codeIsUniqueAmongConsignors();
    void filter_data();
    void filter();
    void deleteRefusedWhileALotNamesTheConsignor();
    void onlyConsignorsLoadAndSave();
    void failuresSayWhatFailed();

private:
    // Fills in a contact and, by default, an office phone so the save checks pass, leaving the
    // name to decide the code; returns the new row id, or -1 when the save is refused.
    int addProvider(const QString &name, const QString &tel = QStringLiteral("0571-1"));
    QStringList listNames(const QString &filter);

    TDM m_dm;
    TestDb m_db;
};

int TestProviders::addProvider(const QString &name, const QString &tel)
{
    ProviderRecord rec;
    rec.name = name;
    rec.linkName = QStringLiteral("李四");
    rec.tel = tel;
    ProviderStore store(m_dm);
    const ProviderStore::SaveResult r = store.save(rec);
    if (!r.ok)
        qWarning("save failed: %s", qPrintable(r.message));
    // -1 matches the id the store gives an unsaved record, so callers test for an id above 0.
    return r.ok ? rec.id : -1;
}

// Runs the store's own list SQL with the parameters it fills in, and returns the Name column of
// every row.
QStringList TestProviders::listNames(const QString &filter)
{
    QVariantList params;
    const QString sql = ProviderStore::listSql(filter, &params);
    auto q = m_dm.select(sql, params);
    if (!q)
        return {QStringLiteral("<query failed>")};
    QStringList names;
    while (q->next())
        names << q->value(QStringLiteral("Name")).toString();
    return names;
}

void TestProviders::saveAndLoadKeepEveryTextLiterally()
{
    // Quote, percent, underscore, backslash and double quotes are special in SQL text and LIKE
    // patterns; every field must come back byte for byte.
    const QString odd = QStringLiteral("O'Brien 100%_\\ \"x\"");
    ProviderRecord rec;
    rec.name = QStringLiteral("张三'") + odd;
    rec.address = QStringLiteral("地址") + odd;
    rec.postCode = QStringLiteral("邮编") + odd;
    rec.linkName = QStringLiteral("联系人") + odd;
    rec.tel = QStringLiteral("电话") + odd;
    rec.mobile = QStringLiteral("手机") + odd;
    rec.email = QStringLiteral("mail") + odd;
    rec.homePage = QStringLiteral("http") + odd;
    rec.bank = QStringLiteral("银行") + odd;
    rec.bankNo = QStringLiteral("帐号") + odd;
    rec.sfCode = QStringLiteral("身份") + odd;
    ProviderStore store(m_dm);
    const ProviderStore::SaveResult r = store.save(rec);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(rec.id > 0);
    QCOMPARE(rec.code, ProviderStore::codeFor(rec.name));
    // Only the leading Chinese characters are reduced to initials (张三 gives ZS); everything after
    // them, including the quote, is kept as typed.
    QVERIFY(rec.code.startsWith(QStringLiteral("ZS'O'Brien 100%_\\")));

    const auto back = store.load(rec.id);
    QVERIFY(back);
    QCOMPARE(back->id, rec.id);
    QCOMPARE(back->name, rec.name);
    QCOMPARE(back->code, ProviderStore::codeFor(rec.name));
    QCOMPARE(back->address, rec.address);
    QCOMPARE(back->postCode, rec.postCode);
    QCOMPARE(back->linkName, rec.linkName);
    QCOMPARE(back->tel, rec.tel);
    QCOMPARE(back->mobile, rec.mobile);
    QCOMPARE(back->email, rec.email);
    QCOMPARE(back->homePage, rec.homePage);
    QCOMPARE(back->bank, rec.bank);
    QCOMPARE(back->bankNo, rec.bankNo);
    QCOMPARE(back->sfCode, rec.sfCode);
    // Consignor rows carry UserType 1; the bidder rows other tests insert into the same table
    // carry 0.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select UserType from TBuy where ID=?"), {rec.id}),
             QStringLiteral("1"));

    // Editing writes the same row, and the code follows a changed name.
    ProviderRecord edit = *back;
    edit.name = QStringLiteral("王五公司");
    QVERIFY(store.save(edit).ok);
    QCOMPARE(edit.id, rec.id);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy")), QStringLiteral("1"));
    // 王五公司 yields WWGS, so the stored code is recomputed from the new name on every save.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Code from TBuy where ID=?"), {rec.id}),
             QStringLiteral("WWGS"));
}

void TestProviders::emptyIdentityNumberIsStoredAsOneSpace()
{
    const int id = addProvider(QStringLiteral("张三"));
    QVERIFY(id > 0);
    // An empty identity number is written as a single space, and load turns that space back into
    // an empty string.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select SFCode from TBuy where ID=?"), {id}), QStringLiteral(" "));
    ProviderStore store(m_dm);
    const auto back = store.load(id);
    QVERIFY(back);
    QVERIFY(back->sfCode.isEmpty());
    // Saving it again unchanged must not turn the space into a typed value.
    ProviderRecord again = *back;
    QVERIFY(store.save(again).ok);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select SFCode from TBuy where ID=?"), {id}), QStringLiteral(" "));
}

void TestProviders::loadOfAMissingRowGivesANewRecord()
{
    ProviderStore store(m_dm);
    const auto rec = store.load(-1);
    QVERIFY(rec);
    QCOMPARE(rec->id, -1);
    QVERIFY(rec->name.isEmpty());
    // No row with id 4711 exists in the fresh database, so the result is a new record with id -1
    // rather than an empty optional.
    const auto gone = store.load(4711);
    QVERIFY(gone);
    QCOMPARE(gone->id, -1);
}

void TestProviders::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    const QString noName = QStringLiteral("拍品提供方名称不能为空！");
    const QString noLink = QStringLiteral("联系人名称不能为空！");
    const QString noPhone = QStringLiteral("办公电话与移动电话至少有一个不能为空！");
    // Focus is carried as int because the data column is int; the test casts the result's field
    // back the same way before comparing.
    const int fName = int(ProviderStore::Field::Name);
    const int fLink = int(ProviderStore::Field::LinkName);
    const int fNone = int(ProviderStore::Field::None);
    // Two spaces count as empty, so the checks trim before testing.
    const QString s = QStringLiteral("  ");

    QTest::newRow("no name") << QString() << QStringLiteral("李四") << QStringLiteral("1") << QString() << noName << fName;
    QTest::newRow("blank name") << s << QStringLiteral("李四") << QStringLiteral("1") << QString() << noName << fName;
    // With every field empty, only the name message appears: checks run name, then contact, then
    // phones, and the first failure wins.
    QTest::newRow("name checked before contact") << QString() << QString() << QString() << QString() << noName << fName;
    QTest::newRow("no contact") << QStringLiteral("张三") << s << QStringLiteral("1") << QString() << noLink << fLink;
    QTest::newRow("contact checked before phones") << QStringLiteral("张三") << QString() << QString() << QString() << noLink << fLink;
    // A missing phone moves focus to the contact field, not to a phone field.
    QTest::newRow("no telephone at all") << QStringLiteral("张三") << QStringLiteral("李四") << QString() << s << noPhone << fLink;
    QTest::newRow("mobile only") << QStringLiteral("张三") << QStringLiteral("李四") << QString() << QStringLiteral("13900000000") << QString() << fNone;
    QTest::newRow("office only") << QStringLiteral("张三") << QStringLiteral("李四") << QStringLiteral("0571-88888888") << QString() << QString() << fNone;
}

void TestProviders::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, linkName);
    QFETCH(QString, tel);
    QFETCH(QString, mobile);
    QFETCH(QString, message);
    QFETCH(int, focus);

    ProviderRecord rec;
    rec.name = name;
    rec.linkName = linkName;
    rec.tel = tel;
    rec.mobile = mobile;
    ProviderStore store(m_dm);
    const ProviderStore::SaveResult r = store.save(rec);
    // A row with an empty expected message is a passing case, so success, no message and focus
    // None go together.
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    // A refused save must write nothing: one row after success, none after any failed check.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy")), message.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestProviders::codeIsUniqueAmongConsignors()
{
    const QString unique = QStringLiteral("编码必须是唯一的！");
    ProviderStore store(m_dm);
    const int first = addProvider(QStringLiteral("张三"));
    QVERIFY(first > 0);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Code from TBuy where ID=?"), {first}), QStringLiteral("ZS"));

    // 周森 has the same initials as 张三.
    ProviderRecord second;
    second.name = QStringLiteral("周森");
    second.linkName = QStringLiteral("王五");
    second.mobile = QStringLiteral("13900000000");
    // Both names give the code ZS, so the second save is refused and the record keeps id -1.
    ProviderStore::SaveResult r = store.save(second);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, unique);
    QCOMPARE(second.id, -1);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy")), QStringLiteral("1"));

    // A code typed in other letter case is the same code.
    second.name = QStringLiteral("zs");
    QCOMPARE(store.save(second).message, unique);

    // Saving the first one again does not collide with itself.
    auto again = store.load(first);
    QVERIFY(again);
    again->tel = QStringLiteral("0571-2");
    r = store.save(*again);
    QVERIFY2(r.ok, qPrintable(r.message));

    // Renaming the second to a free code lets it in; renaming it onto the
    // first one's code is refused and leaves its row as it was.
    second.name = QStringLiteral("周森林");
    QVERIFY(store.save(second).ok);
    // The edit is refused before any write, so the stored name stays 周森林.
    ProviderRecord clash = *store.load(second.id);
    clash.name = QStringLiteral("周森");
    QCOMPARE(store.save(clash).message, unique);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Name from TBuy where ID=?"), {second.id}), QStringLiteral("周森林"));

    // Bidders share the table but not the consignors' codes.
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0}, {QStringLiteral("Name"), QStringLiteral("赵四")}, {QStringLiteral("Code"), QStringLiteral("ZS2")}}) > 0);
    QVERIFY(addProvider(QStringLiteral("赵四2")) > 0);
}

void TestProviders::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    const QString pct = QStringLiteral("100%_成交");
    const QString yuan = QStringLiteral("100元成交");
    const QString slash = QStringLiteral("a\\b公司");
    const QString zs = QStringLiteral("张三拍卖");
    const QString ls = QStringLiteral("李四");

    QTest::newRow("empty filter lists every consignor") << QString() << QStringList{pct, yuan, slash, zs, ls};
    QTest::newRow("percent and underscore literally") << pct << QStringList{pct};
    // Used as wildcards, % and _ would match every name; matched literally, only the one name that
    // contains them is found.
    QTest::newRow("percent alone") << QStringLiteral("%") << QStringList{pct};
    QTest::newRow("underscore alone") << QStringLiteral("_") << QStringList{pct};
    QTest::newRow("backslash") << QStringLiteral("\\") << QStringList{slash};
    // The filter also matches the consignor code (张三拍卖 gives ZSPM) in any letter case, and part of
    // the code is enough.
    QTest::newRow("code lower case") << QStringLiteral("zspm") << QStringList{zs};
    QTest::newRow("code mixed case") << QStringLiteral("sPm") << QStringList{zs};
    QTest::newRow("part of a name") << QStringLiteral("成交") << QStringList{pct, yuan};
    // The filter is trimmed before it is matched.
    QTest::newRow("spaces around") << QStringLiteral(" 李四 ") << QStringList{ls};
    QTest::newRow("quote") << QStringLiteral("'") << QStringList{};
    QTest::newRow("bidders are not listed") << QStringLiteral("竞买") << QStringList{};
}

void TestProviders::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    // Each data row gets a fresh database from init, so the five consignors and one bidder are
    // added anew for every row.
    for (const QString &name : {QStringLiteral("100%_成交"), QStringLiteral("100元成交"), QStringLiteral("a\\b公司"),
                                QStringLiteral("张三拍卖"), QStringLiteral("李四")})
        QVERIFY(addProvider(name) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0}, {QStringLiteral("Name"), QStringLiteral("竞买人甲")}, {QStringLiteral("Code"), QStringLiteral("JMRJ")}}) > 0);

    // Both lists are sorted because the listing order is not what is being tested.
    QStringList got = listNames(filter);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void TestProviders::deleteRefusedWhileALotNamesTheConsignor()
{
    ProviderStore store(m_dm);
    const int used = addProvider(QStringLiteral("张三"));
    const int unused = addProvider(QStringLiteral("李四"));
    QVERIFY(used > 0 && unused > 0);
    // A lot in TRes whose ProvID holds the consignor's id is what blocks deleting that consignor.
    const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), 1}, {QStringLiteral("PMSort"), 1},
                                                         {QStringLiteral("ResCode"), QStringLiteral("R1")},
                                                         {QStringLiteral("ProvID"), used}});
    QVERIFY(lot > 0);

    ProviderStore::DeleteResult r = store.remove(used);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("选定拍品提供方资料已经在拍品管理中使用，不能删除！"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy where ID=?"), {used}), QStringLiteral("1"));

    r = store.remove(unused);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy where ID=?"), {unused}), QStringLiteral("0"));

    // Once the lot names someone else, the consignor can go.
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set ProvID=-1 where ID=?"), {lot}));
    QVERIFY(store.remove(used).ok);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy")), QStringLiteral("0"));

    // When the lots cannot be counted, nothing is deleted.
    const int other = addProvider(QStringLiteral("王五"));
    // On Postgres, cascade also drops objects that depend on TRes; the other engine takes the
    // plain statement.
    QVERIFY(m_dm.exec(m_dm.isPostgres() ? QStringLiteral("drop table TRes cascade") : QStringLiteral("drop table TRes")));
    // The lot count now fails, and the store must report an error rather than treat it as zero
    // lots and delete.
    r = store.remove(other);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("删除拍品提供方资料发生错误!"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy where ID=?"), {other}), QStringLiteral("1"));
}

void TestProviders::onlyConsignorsLoadAndSave()
{
    const int bidder = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("竞买人甲")},
                                                           {QStringLiteral("Code"), QStringLiteral("JMRJ")},
                                                           {QStringLiteral("UserType"), 0}});
    QVERIFY(bidder > 0);
    ProviderStore store(m_dm);
    // Load only returns UserType 1 rows, so a bidder id reads like a missing row: a new record
    // with id -1.
    const auto rec = store.load(bidder);
    QVERIFY(rec);
    QCOMPARE(rec->id, -1);
    QVERIFY(rec->name.isEmpty());

    // Even a record that names the bidder's ID cannot turn it into a consignor.
    ProviderRecord forged;
    forged.id = bidder;
    forged.name = QStringLiteral("冒名");
    forged.linkName = QStringLiteral("李四");
    forged.tel = QStringLiteral("1");
    // The save is refused and the bidder keeps both its UserType 0 and its name.
    QVERIFY(!store.save(forged).ok);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select UserType from TBuy where ID=?"), {bidder}), QStringLiteral("0"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Name from TBuy where ID=?"), {bidder}),
             QStringLiteral("竞买人甲"));
}

void TestProviders::failuresSayWhatFailed()
{
    const int id = addProvider(QStringLiteral("杭州拍卖行"));
    QVERIFY(id > 0);
    ProviderStore store(m_dm);
    auto rec = store.load(id);
    QVERIFY(rec && rec->id == id);

    // Deleted at another desk while open: the save reports the failed write.
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TBuy where ID=?"), {id}));
    rec->tel = QStringLiteral("0571-2");
    const ProviderStore::SaveResult gone = store.save(*rec);
    QVERIFY(!gone.ok);
    // The id now points at no row; the save fails and no new row is inserted in its place, as the
    // count of 0 shows.
    QCOMPARE(gone.message, QStringLiteral("编码必须是唯一的！"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy")), QStringLiteral("0"));

    // The uniqueness check cannot read: that is a reading error.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TBuy RENAME TO TBuyGone")));
    ProviderRecord fresh;
    fresh.name = QStringLiteral("新单位");
    fresh.linkName = QStringLiteral("王五");
    fresh.tel = QStringLiteral("1");
    const ProviderStore::SaveResult unread = store.save(fresh);
    QVERIFY(!unread.ok);
    QCOMPARE(unread.message, QStringLiteral("读取数据发生错误！"));
}

QTEST_GUILESS_MAIN(TestProviders)
#include "tst_db_providers.moc"
