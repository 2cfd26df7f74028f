// Bidders with their contacts: the list query, saving in one transaction,
// and the guarded deletion, on both engines.
#include "TestDb.h"

#include "registration/BidderStore.h"

#include <QSqlRecord>
#include <QtTest>

// Every test function, and every data row of a data-driven one, gets its own freshly opened
// database from init and loses it in cleanup. That is why the tests can expect exact row counts,
// such as 0 bidders after a refused save, and exact lists.
class TestDbBidders : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void newBidderIsSavedWithItsContacts();
    void editingDropsAndAddsContacts();
    void checksComeInOrderAndWriteNothing();
    void failedSaveLeavesNothingHalfWritten_data();
    void failedSaveLeavesNothingHalfWritten();
    void existingIdentityNumberIsKept();
    void filterFindsTextLiterally_data();
    void filterFindsTextLiterally();
    void deletionIsGuarded_data();
    void deletionIsGuarded();
    void failedDeletionKeepsBidderAndContacts();
    void contactDeletedMeanwhileFailsTheSave();

private:
    // Builds an unsaved bidder with fixed address fields and `linkers` contacts named after the
    // bidder with a 1-based suffix. For example, name "X" with linkers 2 gives contacts "X1" and
    // "X2". The id is left at its default, which the tests expect to be -1 until a save succeeds.
    Bidder makeBidder(const QString &name, const QString &code, int areaClass = 0, int linkers = 1);
    int saveNew(const QString &name, const QString &code, int areaClass = 0, int linkers = 1);
    QStringList linkerNames(int bidderId);
    int count(const QString &sql, const QVariantList &params = {});
    QStringList listNames(const QString &filter, int areaClass);
    bool renameTable(const QString &from, const QString &to);

    TDM m_dm;
    TestDb m_db;
};

Bidder TestDbBidders::makeBidder(const QString &name, const QString &code, int areaClass, int linkers)
{
    Bidder b;
    b.name = name;
    b.code = code;
    b.areaClass = areaClass;
    // The city holds a literal backslash, so comparing the stored value checks that it survives
    // the round trip unescaped.
    b.city = QStringLiteral("江苏省\\南京市");
    b.address = QStringLiteral("中山路1号");
    b.postCode = QStringLiteral("210000");
    b.homePage = QStringLiteral("www.example.cn");
    for (int i = 0; i < linkers; ++i) {
        BidderLinker l;
        l.name = name + QString::number(i + 1);
        l.duty = QStringLiteral("经理");
        l.workTel = QStringLiteral("025-1234567");
        l.mobile = QStringLiteral("13900000000");
        l.email = QStringLiteral("a@b.cn");
        l.fax = QStringLiteral("025-7654321");
        b.linkers.append(l);
    }
    return b;
}

// Returns the id that save wrote back into the local bidder. On a failed save it only warns and
// returns the id left in place, which is why callers check the result with > 0.
int TestDbBidders::saveNew(const QString &name, const QString &code, int areaClass, int linkers)
{
    Bidder b = makeBidder(name, code, areaClass, linkers);
    const BidderStore::SaveResult res = BidderStore::save(m_dm, b);
    if (!res.ok())
        qWarning() << res.message << res.detail;
    return b.id;
}

// Ordered by ID, so contacts come back in the order they were inserted, not the order of the
// caller's list.
QStringList TestDbBidders::linkerNames(int bidderId)
{
    QStringList names;
    m_dm.GetDataBySQLToItems(QStringLiteral("select Name from TBuyLinker where MainID=? order by ID"), names,
                             {bidderId});
    return names;
}

// Yields -1 when the query fails or returns no row, so a broken query can never pass for an
// expected count of 0.
int TestDbBidders::count(const QString &sql, const QVariantList &params)
{
    auto q = m_dm.select(sql, params);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// Wraps the store's list query as a subquery so only Name is read, whatever columns the list
// itself selects. A failed query becomes a visible error entry instead of an empty list, and the
// names are sorted so the list query's own order does not matter.
QStringList TestDbBidders::listNames(const QString &filter, int areaClass)
{
    const BidderStore::ListQuery q = BidderStore::listQuery(filter, areaClass);
    QStringList names;
    if (!m_dm.GetDataBySQLToItems(QStringLiteral("select Name from (") + q.sql + QStringLiteral(") x"), names,
                                  q.params))
        names << QStringLiteral("<query failed: %1>").arg(m_dm.lastError());
    names.sort();
    return names;
}

// Hides a table so the next statement that touches it fails; tests rename it back before checking
// rows. The names are spliced into the SQL text, so only fixed table names are passed.
bool TestDbBidders::renameTable(const QString &from, const QString &to)
{
    return m_dm.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
}

void TestDbBidders::newBidderIsSavedWithItsContacts()
{
    Bidder b = makeBidder(QStringLiteral("张三"), QStringLiteral("ZS"), 1, 2);
    // The second contact gets an empty identity number so the space substitution can be checked
    // below.
    b.linkers[1].sfCode.clear();
    QVERIFY(BidderStore::save(m_dm, b).ok());
    // A successful save writes the new bidder id and each new contact id back into the caller's
    // object, with contact ids rising in list order.
    QVERIFY(b.id > 0);
    QVERIFY(b.linkers.at(0).id > 0 && b.linkers.at(1).id > b.linkers.at(0).id);

    // The raw row is read to check columns the loaded bidder does not expose. UserType 0 marks a
    // bidder row, and SFCode on the bidder row is also stored as a single space.
    const QSqlRecord r = m_dm.row(QStringLiteral("TBuy"), b.id);
    QCOMPARE(r.value(QStringLiteral("Name")).toString(), QStringLiteral("张三"));
    QCOMPARE(r.value(QStringLiteral("Code")).toString(), QStringLiteral("ZS"));
    QCOMPARE(r.value(QStringLiteral("City")).toString(), QStringLiteral("江苏省\\南京市"));
    QCOMPARE(r.value(QStringLiteral("AreaClass")).toInt(), 1);
    QCOMPARE(r.value(QStringLiteral("UserType")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("SFCode")).toString(), QStringLiteral(" "));

    const auto back = BidderStore::load(m_dm, b.id);
    QVERIFY(back);
    QCOMPARE(back->name, b.name);
    QCOMPARE(back->address, b.address);
    QCOMPARE(back->postCode, b.postCode);
    QCOMPARE(back->homePage, b.homePage);
    QCOMPARE(back->linkers.size(), 2);
    QCOMPARE(back->linkers.at(0).name, QStringLiteral("张三1"));
    QCOMPARE(back->linkers.at(0).duty, QStringLiteral("经理"));
    QCOMPARE(back->linkers.at(0).workTel, QStringLiteral("025-1234567"));
    QCOMPARE(back->linkers.at(0).mobile, QStringLiteral("13900000000"));
    QCOMPARE(back->linkers.at(0).email, QStringLiteral("a@b.cn"));
    QCOMPARE(back->linkers.at(0).fax, QStringLiteral("025-7654321"));
    // An empty identity number is stored as a single space, never empty.
    QCOMPARE(back->linkers.at(1).sfCode, QStringLiteral(" "));

    // A missing ID opens a new bidder without contacts.
    const auto fresh = BidderStore::load(m_dm, b.id + 1000);
    QVERIFY(fresh);
    QCOMPARE(fresh->id, -1);
    QVERIFY(fresh->linkers.isEmpty());
}

// The edit drops the first contact, changes the second and appends one with no id. Saving must
// delete, update and insert respectively, while keeping the same bidder id.
void TestDbBidders::editingDropsAndAddsContacts()
{
    const int id = saveNew(QStringLiteral("李四"), QStringLiteral("LS"), 0, 2);
    const int other = saveNew(QStringLiteral("王五"), QStringLiteral("WW"), 0, 1);
    QVERIFY(id > 0 && other > 0);
    auto b = BidderStore::load(m_dm, id);
    QVERIFY(b);
    // Taken before removeFirst, because afterwards the kept contact sits at index 0.
    const int keptId = b->linkers.at(1).id;
    b->linkers.removeFirst();
    b->linkers[0].duty = QStringLiteral("董事长");
    BidderLinker added;
    added.name = QStringLiteral("新联系人");
    b->linkers.append(added);
    b->name = QStringLiteral("李四公司");
    QVERIFY(BidderStore::save(m_dm, *b).ok());
    QCOMPARE(b->id, id);

    // The kept contact comes before the added one because the added one receives the higher ID.
    QCOMPARE(linkerNames(id), (QStringList{QStringLiteral("李四2"), QStringLiteral("新联系人")}));
    const auto back = BidderStore::load(m_dm, id);
    QCOMPARE(back->name, QStringLiteral("李四公司"));
    // The kept contact still has its old ID, so it was updated in place rather than deleted and
    // inserted again.
    QCOMPARE(back->linkers.at(0).id, keptId);
    QCOMPARE(back->linkers.at(0).duty, QStringLiteral("董事长"));
    // Another bidder's contacts are not touched.
    QCOMPARE(linkerNames(other), QStringList{QStringLiteral("王五1")});
    // Exactly two bidder rows: the edit did not add a second row for the edited bidder.
    QCOMPARE(count(QStringLiteral("select count(*) from TBuy")), 2);
}

void TestDbBidders::checksComeInOrderAndWriteNothing()
{
    // This bidder has both a blank name and no contacts, yet the name problem is reported, so the
    // name check runs first. A name of spaces only counts as empty.
    Bidder noName = makeBidder(QStringLiteral("  "), QStringLiteral("X"), 0, 0);
    BidderStore::SaveResult res = BidderStore::save(m_dm, noName);
    QCOMPARE(res.problem, BidderStore::SaveResult::Problem::NameEmpty);
    QCOMPARE(res.message, QStringLiteral("受让人名称不能为空！"));

    Bidder noLinker = makeBidder(QStringLiteral("赵六"), QStringLiteral("ZL"), 0, 0);
    res = BidderStore::save(m_dm, noLinker);
    QCOMPARE(res.problem, BidderStore::SaveResult::Problem::NoLinkers);
    QCOMPARE(res.message, QStringLiteral("至少需要录入一条联系人记录！"));
    // A refused check leaves the caller's id at -1 and writes no bidder row.
    QCOMPARE(noLinker.id, -1);
    QCOMPARE(count(QStringLiteral("select count(*) from TBuy")), 0);

    // Removing every contact of a saved bidder is refused just the same.
    const int id = saveNew(QStringLiteral("赵六"), QStringLiteral("ZL"));
    auto b = BidderStore::load(m_dm, id);
    b->linkers.clear();
    QCOMPARE(BidderStore::save(m_dm, *b).problem, BidderStore::SaveResult::Problem::NoLinkers);
    // The refused edit leaves the one stored contact in place.
    QCOMPARE(linkerNames(id).size(), 1);
}

// The same mid-save failure is run once for a new bidder and once for an edited one.
void TestDbBidders::failedSaveLeavesNothingHalfWritten_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new bidder") << false;
    QTest::newRow("edited bidder") << true;
}

void TestDbBidders::failedSaveLeavesNothingHalfWritten()
{
    QFETCH(bool, existing);
    Bidder b = makeBidder(QStringLiteral("钱七"), QStringLiteral("QQ"), 0, 2);
    // For the edited case, the bidder is saved first and then renamed, loses its first contact and
    // gains a new one. The failing save therefore has an update, a delete and an insert pending.
    if (existing) {
        QVERIFY(BidderStore::save(m_dm, b).ok());
        b.name = QStringLiteral("钱七改名");
        b.linkers.removeFirst();
        BidderLinker l;
        l.name = QStringLiteral("新人");
        b.linkers.append(l);
    }
    // The copy keeps the ids from before the failing save so they can be compared afterwards.
    const Bidder before = b;

    // The bidder row is written first; the contacts then fail.
    QVERIFY(renameTable(QStringLiteral("TBuyLinker"), QStringLiteral("TBuyLinkerGone")));
    const BidderStore::SaveResult res = BidderStore::save(m_dm, b);
    QCOMPARE(res.problem, BidderStore::SaveResult::Problem::Database);
    QCOMPARE(res.message, QStringLiteral("保存数据发生错误，可能与服务器的连接已经断开！"));
    // A depth of 0 shows that the transaction save opened was closed on failure, not left open for
    // later statements.
    QCOMPARE(m_dm.transactionDepth(), 0);
    QVERIFY(renameTable(QStringLiteral("TBuyLinkerGone"), QStringLiteral("TBuyLinker")));

    // The caller's bidder is untouched, so a second attempt writes it all.
    QCOMPARE(b.id, before.id);
    // The appended contact still has id -1, so the retry below inserts it instead of updating a
    // row that does not exist.
    QCOMPARE(b.linkers.last().id, -1);
    if (existing) {
        // The edited bidder keeps its old name and both original contacts, so the row update
        // written before the failure was undone.
        QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Name from TBuy where ID=?"), {b.id}),
                 QStringLiteral("钱七"));
        QCOMPARE(linkerNames(b.id), (QStringList{QStringLiteral("钱七1"), QStringLiteral("钱七2")}));
    } else {
        // The new bidder's row, written before the contacts failed, is gone too.
        QCOMPARE(count(QStringLiteral("select count(*) from TBuy")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TBuyLinker")), 0);
    }

    // Retrying with the very same object writes everything: one bidder, both contacts and the
    // current name.
    QVERIFY(BidderStore::save(m_dm, b).ok());
    QCOMPARE(count(QStringLiteral("select count(*) from TBuy")), 1);
    QCOMPARE(linkerNames(b.id).size(), 2);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Name from TBuy where ID=?"), {b.id}), b.name);
}

void TestDbBidders::existingIdentityNumberIsKept()
{
    const int id = saveNew(QStringLiteral("孙八"), QStringLiteral("SB"));
    // As the Excel import leaves it.
    QVERIFY(m_dm.update(QStringLiteral("TBuy"), id, {{QStringLiteral("SFCode"), QStringLiteral("110101199001011234")}}));
    // After SFCode is set directly on the row, an ordinary edit and save must keep it while still
    // writing the changed HomePage.
    auto b = BidderStore::load(m_dm, id);
    b->homePage = QStringLiteral("sunba.cn");
    QVERIFY(BidderStore::save(m_dm, *b).ok());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select SFCode from TBuy where ID=?"), {id}),
             QStringLiteral("110101199001011234"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select HomePage from TBuy where ID=?"), {id}),
             QStringLiteral("sunba.cn"));

    // An empty value written by someone else still becomes a single space.
    QVERIFY(m_dm.update(QStringLiteral("TBuy"), id, {{QStringLiteral("SFCode"), QString()}}));
    // The same object is saved again after the column was emptied behind its back.
    QVERIFY(BidderStore::save(m_dm, *b).ok());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select SFCode from TBuy where ID=?"), {id}), QStringLiteral(" "));
}

// The filters contain a quote and the pattern characters %, _ and backslash, which must match only
// themselves. The filter also matches codes regardless of case. An empty filter means no text
// condition, and area class -1 means any class.
void TestDbBidders::filterFindsTextLiterally_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("areaClass");
    QTest::addColumn<QStringList>("expected");

    const QString quote = QStringLiteral("O'Brien贸易");
    const QString percent = QStringLiteral("百分之100%公司");
    const QString under = QStringLiteral("a_b公司");
    const QString slash = QStringLiteral("c\\d公司");
    QTest::newRow("apostrophe") << QStringLiteral("O'B") << -1 << QStringList{quote};
    QTest::newRow("percent only matches itself") << QStringLiteral("%") << -1 << QStringList{percent};
    QTest::newRow("underscore only matches itself") << QStringLiteral("a_b") << -1 << QStringList{under};
    QTest::newRow("backslash") << QStringLiteral("c\\d") << -1 << QStringList{slash};
    // "bfz" matches the code BFZ100%GS, so the code comparison ignores case.
    QTest::newRow("code lower case") << QStringLiteral("bfz") << -1 << QStringList{percent};
    QTest::newRow("code upper case") << QStringLiteral("ZSGS") << -1 << QStringList{QStringLiteral("张三公司")};
    // Only the two class-1 bidders appear; the class-1 consignor row inserted in the test is left
    // out.
    QTest::newRow("area class 1") << QString() << 1 << QStringList{QStringLiteral("张三公司"), slash};
    // Text and area class combine: "公司" in class 2 finds a_b公司, and the test adds the look-alike
    // axb公司, which also contains the text.
    QTest::newRow("area class 2 with text") << QStringLiteral("公司") << 2 << QStringList{under};
    QTest::newRow("all") << QString() << -1
                         << QStringList{quote, percent, under, slash, QStringLiteral("张三公司")};
}

void TestDbBidders::filterFindsTextLiterally()
{
    QFETCH(QString, filter);
    QFETCH(int, areaClass);
    QFETCH(QStringList, expected);

    // The same rows are seeded for every data row, since each row starts from an empty database.
    QVERIFY(saveNew(QStringLiteral("O'Brien贸易"), QStringLiteral("OBRIENMY"), 0) > 0);
    QVERIFY(saveNew(QStringLiteral("百分之100%公司"), QStringLiteral("BFZ100%GS"), 0) > 0);
    QVERIFY(saveNew(QStringLiteral("a_b公司"), QStringLiteral("A_BGS"), 2) > 0);
    QVERIFY(saveNew(QStringLiteral("c\\d公司"), QStringLiteral("C\\DGS"), 1) > 0);
    QVERIFY(saveNew(QStringLiteral("张三公司"), QStringLiteral("ZSGS"), 1) > 0);
    // Look-alikes a pattern wildcard would find.
    QVERIFY(saveNew(QStringLiteral("axb公司"), QStringLiteral("AXBGS"), 2) > 0);
    // cd公司 is what "c\d" would find if the backslash were taken as an escape. Likewise axb公司 is
    // what "a_b" finds with a wildcard underscore, and "%" as a wildcard would find every name.
    QVERIFY(saveNew(QStringLiteral("cd公司"), QStringLiteral("CDGS"), 0) > 0);
    // Consignors share the table and never show in the bidder list.
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 1},
                                                 {QStringLiteral("Name"), QStringLiteral("张三公司委托")},
                                                 {QStringLiteral("Code"), QStringLiteral("ZSGSWT")},
                                                 {QStringLiteral("AreaClass"), 1}})
            > 0);

    // The look-alikes are appended only to the rows whose filters really match them.
    if (QByteArray(QTest::currentDataTag()) == "all")
        expected << QStringLiteral("axb公司") << QStringLiteral("cd公司");
    if (QByteArray(QTest::currentDataTag()) == "area class 2 with text")
        expected << QStringLiteral("axb公司");
    expected.sort();
    QCOMPARE(listNames(filter, areaClass), expected);
}

// Each row names the table that references the bidder by DvpID, and the message remove must
// return; an empty message means the deletion must succeed.
void TestDbBidders::deletionIsGuarded_data()
{
    QTest::addColumn<QString>("usedBy");
    QTest::addColumn<QString>("message");
    QTest::newRow("registration") << QStringLiteral("TRegisterMain")
                                  << QStringLiteral("选定受让人资料已经在报名信息中使用，不能删除！");
    QTest::newRow("deal only") << QStringLiteral("TSaleSuccess")
                               << QStringLiteral("选定受让人资料已经在交易信息中使用，不能删除！");
    QTest::newRow("unused") << QString() << QString();
}

void TestDbBidders::deletionIsGuarded()
{
    QFETCH(QString, usedBy);
    QFETCH(QString, message);
    const int id = saveNew(QStringLiteral("周九"), QStringLiteral("ZJ"), 0, 2);
    const int other = saveNew(QStringLiteral("吴十"), QStringLiteral("WS"), 0, 1);
    // Another bidder's registration and deal do not matter.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("DvpID"), other}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("DvpID"), other}}) > 0);
    // Only the table named by the row gets a reference to this bidder.
    if (!usedBy.isEmpty())
        QVERIFY(m_dm.insert(usedBy, {{QStringLiteral("DvpID"), id}}) > 0);

    // remove returns an empty string on success and the refusal or error text otherwise.
    QCOMPARE(BidderStore::remove(m_dm, id), message);
    const bool deleted = message.isEmpty();
    QCOMPARE(count(QStringLiteral("select count(*) from TBuy where ID=?"), {id}), deleted ? 0 : 1);
    // Deleting a bidder also deletes its contacts, while a refused deletion keeps both, and the
    // other bidder's contact is never touched.
    QCOMPARE(linkerNames(id).size(), deleted ? 0 : 2);
    QCOMPARE(linkerNames(other).size(), 1);
}

void TestDbBidders::failedDeletionKeepsBidderAndContacts()
{
    const int id = saveNew(QStringLiteral("郑一"), QStringLiteral("ZY"), 0, 2);

    // The use check cannot be run.
    QVERIFY(renameTable(QStringLiteral("TSaleSuccess"), QStringLiteral("TSaleSuccessGone")));
    QCOMPARE(BidderStore::remove(m_dm, id), QStringLiteral("删除受让人资料发生错误!"));
    QVERIFY(renameTable(QStringLiteral("TSaleSuccessGone"), QStringLiteral("TSaleSuccess")));

    // The bidder row cannot be deleted after its contacts were: both stay.
    const bool pg = m_dm.isPostgres();
    // On PostgreSQL the bidder table is renamed. On the other engine a BEFORE DELETE trigger
    // aborts the delete. Either way the bidder row cannot be deleted.
    QVERIFY(m_dm.exec(pg ? QStringLiteral("ALTER TABLE TBuy RENAME TO TBuyGone")
                         : QStringLiteral("CREATE TRIGGER keep_buy BEFORE DELETE ON TBuy "
                                          "BEGIN SELECT RAISE(ABORT, 'in use'); END")));
    QCOMPARE(BidderStore::remove(m_dm, id), QStringLiteral("可能该信息已经被使用，不能删除！"));
    QVERIFY(pg ? renameTable(QStringLiteral("TBuyGone"), QStringLiteral("TBuy"))
               : m_dm.exec(QStringLiteral("DROP TRIGGER keep_buy")));
    // No transaction is left open, and both counts below show that the contact deletion done
    // before the failure was rolled back.
    QCOMPARE(m_dm.transactionDepth(), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from TBuy where ID=?"), {id}), 1);
    QCOMPARE(linkerNames(id).size(), 2);
}

// The edited object still holds the id of a contact that another session deleted. The save must
// report a database problem instead of silently updating nothing.
void TestDbBidders::contactDeletedMeanwhileFailsTheSave()
{
    const int id = saveNew(QStringLiteral("孙八"), QStringLiteral("SB"), 0, 2);
    QVERIFY(id > 0);
    auto b = BidderStore::load(m_dm, id);
    QVERIFY(b);
    // Another desk removes the first contact while this one edits it.
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TBuyLinker where ID=?"), {b->linkers.at(0).id}));
    b->name = QStringLiteral("孙八公司");
    b->linkers[0].duty = QStringLiteral("经理");
    const BidderStore::SaveResult res = BidderStore::save(m_dm, *b);
    QCOMPARE(res.problem, BidderStore::SaveResult::Problem::Database);
    // Nothing of the save stays: the bidder keeps its name.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select Name from TBuy where ID=?"), {id}), QStringLiteral("孙八"));
    // Only the contact not deleted by the other session remains, so the save recreated nothing,
    // and the name change was undone as well.
    QCOMPARE(count(QStringLiteral("select count(*) from TBuyLinker")), 1);
}

QTEST_GUILESS_MAIN(TestDbBidders)
#include "tst_db_bidders.moc"
