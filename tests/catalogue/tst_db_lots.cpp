// Lots on both engines: the list with its filters, withdraw and restore, the
// order of sale under move up/down and delete, and the move to another
// announcement.
#include "TestDb.h"

#include "app/RecordTableModel.h"
#include "catalogue/LotStore.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Describes one lot for addLot. As the tests read stu (SaleStu), 0 is waiting, 1 sold, 2 passed
// and 3 withdrawn. A prov of -1 means no consignor.
struct Lot
{
    QString code;
    QString name;
    int type = 0;
    int stu = 0;
    int prov = -1;
};

// Runs a LotQuery's SQL with its bound params and collects ResCode in result order. A failed query
// returns a single marked entry carrying the error, so the QCOMPARE shows the reason instead of an
// empty list.
QStringList codesOf(TDM &dm, const LotQuery &q)
{
    QStringList codes;
    auto r = dm.select(q.sql, q.params);
    if (!r)
        return {QStringLiteral("<query failed: %1>").arg(dm.lastError())};
    while (r->next())
        codes << r->value(QStringLiteral("ResCode")).toString();
    return codes;
}

// Creates or truncates the file with three bytes. Returns true only when it opened and all three
// bytes were written.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("jpg") == 3;
}
} // namespace

// Before each test, init adds two announcements. The second one's lots show that listing,
// numbering and moves stay inside one announcement.
class TestLotsDb : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        m_pub = addPub(QStringLiteral("2024-01"));
        m_otherPub = addPub(QStringLiteral("2024-02"));
    }
    void cleanup() { m_db.tearDown(); }

    // AllTypes and AllStates switch the type and state filters off. The expected codes follow
    // PMSort, not insertion order. Text and consignor match substrings ignoring letter case, with
    // % and _ taken literally. A%9 of the other announcement, also a Shop of 张_三, never appears.
    void filters_data()
    {
        QTest::addColumn<QString>("consignor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("codes");
        const int all = LotCodes::AllTypes;
        const int any = LotCodes::AllStates;
        auto l = [](std::initializer_list<const char *> c) {
            QStringList s;
            for (const char *x : c)
                s << QString::fromUtf8(x);
            return s;
        };
        QTest::newRow("no filter: every lot of the announcement, withdrawn too")
            << QString() << QString() << all << any << l({"A%1", "A11", "B_2", "BX2"});
        QTest::newRow("percent in a code is literal") << QString() << QStringLiteral("%") << all << any << l({"A%1"});
        QTest::newRow("underscore in a code is literal") << QString() << QStringLiteral("B_") << all << any << l({"B_2"});
        QTest::newRow("name, any letter case") << QString() << QStringLiteral("SHOP") << all << any << l({"B_2", "BX2"});
        QTest::newRow("chinese name") << QString() << QStringLiteral("厂") << all << any << l({"A11"});
        // A quote neither breaks the query nor matches any code or name.
        QTest::newRow("quote in the text is just text") << QString() << QStringLiteral("'") << all << any << l({});
        QTest::newRow("consignor name with literal underscore")
            << QStringLiteral("张_") << QString() << all << any << l({"A%1", "BX2"});
        // "李_" would match 李%四 if _ were a wildcard; taken literally it matches nothing.
        QTest::newRow("consignor underscore matches no other letter") << QStringLiteral("李_") << QString() << all << any << l({});
        QTest::newRow("consignor name with literal percent") << QStringLiteral("%") << QString() << all << any << l({"A11"});
        // The consignor filter also searches the consignor's code: "l_s" finds L_S.
        QTest::newRow("consignor by code, any case") << QStringLiteral("l_s") << QString() << all << any << l({"A11"});
        QTest::newRow("type") << QString() << QString() << 4 << any << l({"B_2", "BX2"});
        // Type 0 is a real type and not "all": only A%1 has it.
        QTest::newRow("type 0") << QString() << QString() << 0 << any << l({"A%1"});
        QTest::newRow("waiting") << QString() << QString() << all << 0 << l({"A%1"});
        QTest::newRow("sold") << QString() << QString() << all << 1 << l({"A11"});
        QTest::newRow("passed") << QString() << QString() << all << 2 << l({"B_2"});
        // Conditions combine: consignor 张 leaves A%1 and BX2, text x leaves shopX (BX2), and type
        // 4 keeps it.
        QTest::newRow("all conditions together")
            << QStringLiteral("张") << QStringLiteral("x") << 4 << any << l({"BX2"});
    }
    void filters()
    {
        QFETCH(QString, consignor);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(QStringList, codes);
        // init runs again for each data row, so the consignors and lots are created anew on a
        // fresh database every time.
        const int zhang = addProv(QStringLiteral("张_三"), QStringLiteral("ZS"));
        const int li = addProv(QStringLiteral("李%四"), QStringLiteral("L_S"));
        // Inserted out of order: the list follows the sequence number.
        addLot(m_pub, 3, {QStringLiteral("B_2"), QStringLiteral("Shop"), 4, 2});
        addLot(m_pub, 1, {QStringLiteral("A%1"), QStringLiteral("土地一"), 0, 0, zhang});
        addLot(m_pub, 2, {QStringLiteral("A11"), QStringLiteral("厂房"), 3, 1, li});
        addLot(m_pub, 4, {QStringLiteral("BX2"), QStringLiteral("shopX"), 4, 3, zhang});
        addLot(m_otherPub, 1, {QStringLiteral("A%9"), QStringLiteral("Shop"), 4, 0, zhang});

        LotFilter f;
        f.consignor = consignor;
        f.codeOrName = text;
        f.resType = type;
        f.saleStu = state;
        // Empty consignor and text fields set no condition.
        const LotQuery q = LotStore::RreadyPubResList(m_pub, f);
        QCOMPARE(codesOf(m_dm, q), codes);
    }

    // The list shows the stored 万元 values with four decimals, whatever the entry unit. Codes
    // become labels: MoneyUnit 1 shows 元, PriceStyle 1 单价, ResType 10 机动车 and 0 土地, SaleStu 0 待交易
    // and 3 已撤消. A lot without consignor stays listed with an empty name.
    void listShowsConsignorAndMoneyAsEntered()
    {
        const int prov = addProv(QStringLiteral("某某公司"), QStringLiteral("MMGS"));
        // 800 元 entered in yuan is stored as 0.08 万元; the list shows 万元.
        const int yuanLot = addLot(m_pub, 1, {QStringLiteral("Y1"), QStringLiteral("元拍品"), 10, 0, prov});
        QVERIFY(m_dm.update(QStringLiteral("TRes"), yuanLot,
                            {{QStringLiteral("MoneyUnit"), 1}, {QStringLiteral("MoneyStart"), 0.08},
                             {QStringLiteral("MoneyStep"), 0.01}, {QStringLiteral("PriceStyle"), 1}}));
        addLot(m_pub, 2, {QStringLiteral("N1"), QStringLiteral("无委托人"), 0, 3});

        RecordTableModel model;
        model.setColumns(LotStore::listColumns());
        const LotQuery q = LotStore::RreadyPubResList(m_pub, {});
        QVERIFY(model.load(m_dm, q.sql, q.params));
        QCOMPARE(model.rowCount(), 2);
        auto shown = [&](int row, const char *field) {
            return model.data(model.index(row, model.columnOf(QLatin1String(field)))).toString();
        };
        QCOMPARE(shown(0, "MoneyStart"), QStringLiteral("0.0800"));
        QCOMPARE(shown(0, "MoneyStep"), QStringLiteral("0.0100"));
        QCOMPARE(shown(0, "MoneyUnit"), QStringLiteral("元"));
        QCOMPARE(shown(0, "PriceStyle"), QStringLiteral("单价"));
        QCOMPARE(shown(0, "ResType"), QStringLiteral("机动车"));
        QCOMPARE(shown(0, "ProvName"), QStringLiteral("某某公司"));
        QCOMPARE(shown(0, "SaleStu"), QStringLiteral("待交易"));
        QCOMPARE(shown(1, "ProvName"), QString());
        QCOMPARE(shown(1, "ResType"), QStringLiteral("土地"));
        QCOMPARE(shown(1, "SaleStu"), QStringLiteral("已撤消"));
        // The footer puts 合计 under the code column and the row count, "2条", under the name.
        QCOMPARE(model.footerText(model.columnOf(QStringLiteral("ResCode"))), QStringLiteral("合计"));
        QCOMPARE(model.footerText(model.columnOf(QStringLiteral("ResName"))), QStringLiteral("2条"));
    }

    // toggleWithdraw flips a waiting lot (0) to withdrawn (3) and back, returning the new state. A
    // sold (1) or passed (2) lot stays as it is with ok true and changed false. An unknown id
    // gives ok false with the storage error.
    void withdrawAndRestore()
    {
        const int lot = addLot(m_pub, 1, {QStringLiteral("W1"), QStringLiteral("a")});
        auto r = LotStore::toggleWithdraw(m_dm, lot);
        QVERIFY(r.ok && r.changed);
        QCOMPARE(r.saleStu, 3);
        QCOMPARE(stuOf(lot), 3);
        r = LotStore::toggleWithdraw(m_dm, lot);
        QVERIFY(r.ok && r.changed);
        QCOMPARE(r.saleStu, 0);
        QCOMPARE(stuOf(lot), 0);

        for (int stu : {1, 2}) {
            // PMSort 2 and 3 follow W1's 1.
            const int done = addLot(m_pub, 1 + stu, {QStringLiteral("S%1").arg(stu), QStringLiteral("b"), 0, stu});
            r = LotStore::toggleWithdraw(m_dm, done);
            QVERIFY(r.ok);
            QVERIFY(!r.changed);
            QCOMPARE(r.saleStu, stu);
            QCOMPARE(stuOf(done), stu);
        }
        r = LotStore::toggleWithdraw(m_dm, 99999);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("存储数据发生错误！"));
    }

    // moveUp and moveDown swap numbers with the neighbour, so the announcement keeps 1 to 5
    // without gaps. Moving the first lot up or the last one down is ok but reports changed false.
    void moveUpAndDownKeepNumbersDense()
    {
        const QList<int> ids = addFive(m_pub);
        const QList<int> others = addFive(m_otherPub);

        auto r = LotStore::moveUp(m_dm, ids[2]);
        QVERIFY(r.ok && r.changed);
        QCOMPARE(order(m_pub), (QList<int>{ids[0], ids[2], ids[1], ids[3], ids[4]}));
        r = LotStore::moveDown(m_dm, ids[0]);
        QVERIFY(r.ok && r.changed);
        QCOMPARE(order(m_pub), (QList<int>{ids[2], ids[0], ids[1], ids[3], ids[4]}));

        // The ends do nothing.
        r = LotStore::moveUp(m_dm, ids[2]);
        QVERIFY(r.ok && !r.changed);
        r = LotStore::moveDown(m_dm, ids[4]);
        QVERIFY(r.ok && !r.changed);
        QCOMPARE(order(m_pub), (QList<int>{ids[2], ids[0], ids[1], ids[3], ids[4]}));
        QCOMPARE(numbers(m_pub), (QList<int>{1, 2, 3, 4, 5}));
        // The other announcement's numbers were never touched.
        QCOMPARE(order(m_otherPub), others);
        QCOMPARE(numbers(m_otherPub), (QList<int>{1, 2, 3, 4, 5}));
    }

    // Deleting the third of five lots renumbers the later ones down to 1 to 4. It removes the
    // lot's TResFJ and TResPara rows and its files in the attachment folder. The fourth lot's rows
    // and files stay.
    void deleteRenumbersAndRemovesChildren()
    {
        const QList<int> ids = addFive(m_pub);
        const QString folder = LotStore::attachmentFolder();
        QVERIFY(QDir().mkpath(folder));
        for (int lot : {ids[2], ids[3]}) {
            for (int i = 0; i < 2; ++i) {
                // The file names carry the lot id, so each lot's files can be told apart after the
                // delete.
                const QString file = QStringLiteral("lot%1_%2.jpg").arg(lot).arg(i);
                QVERIFY(touch(folder + file));
                QVERIFY(m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), lot},
                                                               {QStringLiteral("FJType"), 0},
                                                               {QStringLiteral("FJName"), file},
                                                               {QStringLiteral("FileName"), file}}) > 0);
                QVERIFY(m_dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), lot},
                                                                 {QStringLiteral("ParaName"), QStringLiteral("p%1").arg(i)},
                                                                 {QStringLiteral("ParaValue"), QStringLiteral("v")}}) > 0);
            }
        }
        // A name pointing outside the folder is never followed.
        const QString outside = m_db.installDir() + QStringLiteral("DB/keep.jpg");
        QVERIFY(touch(outside));
        QVERIFY(m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), ids[2]},
                                                       {QStringLiteral("FileName"), QStringLiteral("../keep.jpg")}}) > 0);

        // An empty refusal means the delete is allowed.
        QCOMPARE(LotStore::deleteRefusal(m_dm, ids[2]), QString());
        const auto r = LotStore::deleteLot(m_dm, ids[2]);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(order(m_pub), (QList<int>{ids[0], ids[1], ids[3], ids[4]}));
        QCOMPARE(numbers(m_pub), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResFJ where MainID=?"), ids[2]), 0);
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResPara where ResID=?"), ids[2]), 0);
        QVERIFY(!QFile::exists(folder + QStringLiteral("lot%1_0.jpg").arg(ids[2])));
        QVERIFY(!QFile::exists(folder + QStringLiteral("lot%1_1.jpg").arg(ids[2])));
        QVERIFY(QFile::exists(outside));
        // The neighbour keeps its rows and files.
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResFJ where MainID=?"), ids[3]), 2);
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResPara where ResID=?"), ids[3]), 2);
        QVERIFY(QFile::exists(folder + QStringLiteral("lot%1_0.jpg").arg(ids[3])));
    }

    // BlockedBegin makes beginning a transaction fail while it exists. deleteLot and moveUp must
    // then give up before writing anything, which the unchanged order, numbers and child rows
    // confirm.
    void writersStopWhenTheTransactionCannotBegin()
    {
        const QList<int> ids = addFive(m_pub);
        QVERIFY(m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), ids[1]},
                                                       {QStringLiteral("FileName"), QStringLiteral("a.jpg")}}) > 0);
        QVERIFY(m_dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), ids[1]},
                                                         {QStringLiteral("ParaName"), QStringLiteral("p")}}) > 0);
        {
            BlockedBegin blocked(m_dm);
            QVERIFY(blocked.isBlocking());
            QVERIFY(!LotStore::deleteLot(m_dm, ids[1]).ok);
            QVERIFY(!LotStore::moveUp(m_dm, ids[3]).ok);
        }
        // Nothing of either was done half-way.
        QCOMPARE(order(m_pub), ids);
        QCOMPARE(numbers(m_pub), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResFJ where MainID=?"), ids[1]), 1);
        QCOMPARE(count(QStringLiteral("Select Count(*) from TResPara where ResID=?"), ids[1]), 1);
    }

    // Every state except waiting (0) refuses deletion with the same message. deleteRefusal returns
    // it, and deleteLot's result carries it.
    void deleteRefusedUnlessWaiting_data()
    {
        QTest::addColumn<int>("stu");
        QTest::newRow("sold") << 1;
        QTest::newRow("passed") << 2;
        QTest::newRow("withdrawn") << 3;
    }
    void deleteRefusedUnlessWaiting()
    {
        QFETCH(int, stu);
        const QList<int> ids = addFive(m_pub);
        QVERIFY(m_dm.update(QStringLiteral("TRes"), ids[1], {{QStringLiteral("SaleStu"), stu}}));
        const QString msg = QStringLiteral("选定拍品已经交易结束，不能删除！");
        QCOMPARE(LotStore::deleteRefusal(m_dm, ids[1]), msg);
        const auto r = LotStore::deleteLot(m_dm, ids[1]);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, msg);
        QCOMPARE(order(m_pub), ids);
    }

    // A waiting lot that a desk runs, or that has bids, stays: the refusal
    // is checked again inside the delete itself.
    void deleteRefusedWhileRunOrBid()
    {
        // The TLotLock row marks the second lot as run by desk 前台A, and the refusal names the
        // desk. The TSaleDetailed row gives the third lot a bid. The fourth lot has neither and
        // may be deleted.
        const QList<int> ids = addFive(m_pub);
        QVERIFY(m_dm.exec(QStringLiteral("Insert into TLotLock (ResID, Desk, Holder, Since, Beat) values (?, ?, ?, 0, 0)"),
                          {ids[1], QStringLiteral("前台A"), QStringLiteral("token-a")}));
        QVERIFY(m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                              {QStringLiteral("ResID"), ids[2]},
                                                              {QStringLiteral("HPCode"), 1},
                                                              {QStringLiteral("Total"), 10}})
                >= 0);
        QVERIFY(LotStore::deleteRefusal(m_dm, ids[1]).contains(QStringLiteral("前台A")));
        QCOMPARE(LotStore::deleteRefusal(m_dm, ids[2]), QStringLiteral("该拍品已经有竞价记录，不能删除！"));
        for (int i : {1, 2})
            QVERIFY(!LotStore::deleteLot(m_dm, ids[i]).ok);
        QCOMPARE(order(m_pub), ids);
        QCOMPARE(LotStore::deleteRefusal(m_dm, ids[3]), QString());
    }

    // moveToPub changes only PubID. The lot keeps PMSort 2, so the source keeps a gap (1, 3, 4, 5)
    // and the target holds 2 twice. The others list is there only to fill the target announcement.
    void moveToOtherAnnouncement()
    {
        const QList<int> ids = addFive(m_pub);
        const QList<int> others = addFive(m_otherPub);
        QCOMPARE(LotStore::moveRefusal(m_dm, ids[1]), QString());
        auto r = LotStore::moveToPub(m_dm, ids[1], m_otherPub);
        QVERIFY(r.ok && r.changed);
        // The lot keeps its number; neither announcement is renumbered.
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), ids[1]).value(QStringLiteral("PubID")).toInt(), m_otherPub);
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), ids[1]).value(QStringLiteral("PMSort")).toInt(), 2);
        QCOMPARE(numbers(m_pub), (QList<int>{1, 3, 4, 5}));
        QCOMPARE(numbers(m_otherPub), (QList<int>{1, 2, 2, 3, 4, 5}));
        Q_UNUSED(others);

        // A registration covering the lot, or a lot already sold, stays put.
        QVERIFY(m_dm.insert(QStringLiteral("TRegisterResDetail"),
                            {{QStringLiteral("MainID"), 1}, {QStringLiteral("ResID"), ids[2]}}) > 0);
        // A TRegisterResDetail row covering the lot blocks the move with the registration message.
        // A sold lot is refused with its own message. Both lots keep their announcement.
        QCOMPARE(LotStore::moveRefusal(m_dm, ids[2]), QStringLiteral("该拍品已经有报名记录，不能调整！"));
        r = LotStore::moveToPub(m_dm, ids[2], m_otherPub);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("该拍品已经有报名记录，不能调整！"));
        QVERIFY(m_dm.update(QStringLiteral("TRes"), ids[3], {{QStringLiteral("SaleStu"), 1}}));
        r = LotStore::moveToPub(m_dm, ids[3], m_otherPub);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("该拍品已经交易，不能调整！"));
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), ids[2]).value(QStringLiteral("PubID")).toInt(), m_pub);
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), ids[3]).value(QStringLiteral("PubID")).toInt(), m_pub);
    }

    // nextPMSort is the announcement's highest number plus one, or 1 when it has no lots. Other
    // announcements do not count.
    void nextSequenceNumber()
    {
        QCOMPARE(LotStore::nextPMSort(m_dm, m_pub), std::optional<int>(1));
        addFive(m_pub);
        QCOMPARE(LotStore::nextPMSort(m_dm, m_pub), std::optional<int>(6));
        QCOMPARE(LotStore::nextPMSort(m_dm, m_otherPub), std::optional<int>(1));
    }

private:
    int addPub(const QString &code)
    {
        return m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), code}});
    }
    // The lots' ProvID points at this TBuy row. Its Name and Code are what the consignor filter
    // searches.
    int addProv(const QString &name, const QString &code)
    {
        return m_dm.insert(QStringLiteral("TBuy"),
                           {{QStringLiteral("Name"), name}, {QStringLiteral("Code"), code}, {QStringLiteral("UserType"), 1}});
    }
    // Inserts a lot with the given number and fields. A failed insert is logged with the store's
    // error, and its id (0 or less) is returned, so the caller's check fails visibly.
    int addLot(int pub, int sort, const Lot &lot)
    {
        const int id = m_dm.insert(QStringLiteral("TRes"),
                                   {{QStringLiteral("PubID"), pub},
                                    {QStringLiteral("PMSort"), sort},
                                    {QStringLiteral("ResCode"), lot.code},
                                    {QStringLiteral("ResName"), lot.name},
                                    {QStringLiteral("ResType"), lot.type},
                                    {QStringLiteral("SaleStu"), lot.stu},
                                    {QStringLiteral("ProvID"), lot.prov}});
        if (id <= 0)
            qWarning("insert failed: %s", qPrintable(m_dm.lastError()));
        return id;
    }
    // Adds five lots numbered 1 to 5 and returns their ids in number order. The codes carry the
    // announcement id, so they differ between announcements.
    QList<int> addFive(int pub)
    {
        QList<int> ids;
        for (int i = 1; i <= 5; ++i)
            ids << addLot(pub, i, {QStringLiteral("P%1-%2").arg(pub).arg(i), QStringLiteral("lot %1").arg(i)});
        return ids;
    }
    int stuOf(int lot) { return m_dm.row(QStringLiteral("TRes"), lot).value(QStringLiteral("SaleStu")).toInt(); }
    // Reads one integer column of an announcement's lots ordered by PMSort, then ID. The ID keeps
    // ties, such as two lots with 2 after a move, in a fixed order. A failed query gives an empty
    // list.
    QList<int> column(int pub, const char *field)
    {
        QList<int> out;
        auto q = m_dm.select(QStringLiteral("Select %1 from TRes where PubID=? Order by PMSort, ID").arg(QLatin1String(field)),
                             {pub});
        while (q && q->next())
            out << q->value(0).toInt();
        return out;
    }
    QList<int> order(int pub) { return column(pub, "ID"); }
    QList<int> numbers(int pub) { return column(pub, "PMSort"); }
    // Returns the first value of a one-row count query, or -1 when the query fails or yields no
    // row, so a failure never passes as a count of 0.
    int count(const QString &sql, int id)
    {
        auto q = m_dm.select(sql, {id});
        return q && q->next() ? q->value(0).toInt() : -1;
    }

    TestDb m_db;
    TDM m_dm;
    int m_pub = -1;
    int m_otherPub = -1;
};

QTEST_GUILESS_MAIN(TestLotsDb)
#include "tst_db_lots.moc"
