// The schema of a fresh database on both engines: tables, defaults, view, first rows.
#include "TestDb.h"

#include "app/ManagerPassword.h"
#include "db/Schema.h"

#include <QSqlRecord>
#include <QtTest>

// Each test function runs against its own newly opened test database, which is queried and changed
// only through m_dm and torn down through m_db.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function and cleanup after it, so no test sees rows or
    // schema changes left by another.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void everyTableIsThere();
    void columnDefaults_data();
    void columnDefaults();
    void oneRowTablesHaveTheirRow();
    void saleViewNamesBuyerConsignorAndAnnouncement();
    void ensuringAnExistingDatabaseKeepsItsData();
    void upgradeAddsMissingColumnsAndStopsOnAFailedRead();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestSchema::everyTableIsThere()
{
    // A table that is missing makes select return an empty optional; the table name becomes the
    // failure message, so the report says which one.
    for (const QString &t : Schema::tableNames()) {
        auto q = m_dm.select(QStringLiteral("SELECT count(*) FROM %1").arg(t));
        QVERIFY2(q.has_value(), qPrintable(t));
    }
    // Names are used letter for letter, whatever the engine does with case.
    auto q = m_dm.select(QStringLiteral("SELECT ResTYpe, SaleType, HpCode, DVPCustTotal FROM TSaleSuccess"));
    QVERIFY(q.has_value());
}

// Each row names a table, one of its columns and the value that column must hold after an insert
// that leaves it out.
void TestSchema::columnDefaults_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("lot waiting") << "TRes" << "SaleStu" << QVariant(0);
    QTest::newRow("lot no consignor") << "TRes" << "ProvID" << QVariant(-1);
    QTest::newRow("may bid") << "TRegisterMain" << "CanBuy" << QVariant(1);
    QTest::newRow("deposit not refunded") << "TRegisterMain" << "BZJStu" << QVariant(0);
    QTest::newRow("notice not printed") << "TRegisterMain" << "ZGQRPrinted" << QVariant(0);
    QTest::newRow("paddle enabled") << "THP" << "UseStu" << QVariant(1);
    // A single space is expected here, not an empty string; the string comparison below tells the
    // two apart.
    QTest::newRow("identity card blank") << "TBuy" << "SFCode" << QVariant(QStringLiteral(" "));
    QTest::newRow("contact identity blank") << "TBuyLinker" << "SFCode" << QVariant(QStringLiteral(" "));
    QTest::newRow("fee market") << "TCastRate" << "MarketType" << QVariant(0);
    QTest::newRow("not main picture") << "TResFJ" << "AsMainMap" << QVariant(0);
}

void TestSchema::columnDefaults()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    // An insert that names only the ID-independent minimum: the defaults fill the rest.
    const int id = m_dm.insert(table, {});
    QVERIFY2(id > 0, qPrintable(m_dm.lastError()));
    const QVariant v = m_dm.row(table, id).value(column);
    // Both sides are compared as text, so an integer default matches whether the engine hands back
    // 0 or "0": QVariant(0).toString() is "0".
    QCOMPARE(v.toString(), expected.toString());
}

void TestSchema::oneRowTablesHaveTheirRow()
{
    // GetDataBySQL yields the first value as a string, so each count is compared with "1".
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara")), QStringLiteral("1"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TWHBL")), QStringLiteral("1"));
    // The grid colour column starts with this fixed value on a fresh database.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT HPSelectGridColor FROM TPara")), QStringLiteral("5951908"));
    // The stored manager password must be a hash: the plain initial password must not appear in
    // it, yet it must verify against that hash.
    const QString stored = m_dm.GetDataBySQL(QStringLiteral("SELECT ManagerPass FROM TPara"));
    QVERIFY(ManagerPassword::isHashed(stored));
    QVERIFY(!stored.contains(Schema::initialManagerPassword()));
    QVERIFY(ManagerPassword::verify(Schema::initialManagerPassword(), stored));
}

void TestSchema::saleViewNamesBuyerConsignorAndAnnouncement()
{
    // One announcement, a consignor (UserType 1), a buyer (UserType 0), a lot tied to the
    // announcement and the consignor, and one sale of that lot to the buyer.
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-7")}});
    const int prov = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 1}, {QStringLiteral("Name"), QStringLiteral("委托方甲")}});
    const int buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0}, {QStringLiteral("Name"), QStringLiteral("竞买人乙")}});
    const int res = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub}, {QStringLiteral("ProvID"), prov}});
    m_dm.insert(QStringLiteral("TSaleSuccess"),
                {{QStringLiteral("PubID"), pub}, {QStringLiteral("ResID"), res}, {QStringLiteral("ResTYpe"), 3},
                 {QStringLiteral("SaleType"), 1}, {QStringLiteral("DvpID"), buyer}, {QStringLiteral("Total"), 120.5},
                 {QStringLiteral("DVPCustTotal"), 1000.0}, {QStringLiteral("PRVCustTotal"), 500.0},
                 {QStringLiteral("SaleYear"), QStringLiteral("2024")}, {QStringLiteral("SaleQuarter"), QStringLiteral("2季")}});
    // The checks below read the view by position: 3 is ResType, 4 DvpName, 5 PubCode, 6 ProvName,
    // 7 Total. Reordering this select means changing those indexes too.
    auto q = m_dm.select(QStringLiteral("SELECT SaleType, SaleYear, SaleQuarter, ResType, DvpName, PubCode, ProvName,"
                                        " Total, DVPCustTotal, PRVCustTotal FROM V_Sale"));
    QVERIFY(q && q->next());
    QCOMPARE(q->value(3).toInt(), 3);
    // The buyer's name comes through DvpID, the announcement code through PubID, and the
    // consignor's name through the lot's ProvID.
    QCOMPARE(q->value(4).toString(), QStringLiteral("竞买人乙"));
    QCOMPARE(q->value(5).toString(), QStringLiteral("GG-7"));
    QCOMPARE(q->value(6).toString(), QStringLiteral("委托方甲"));
    QCOMPARE(q->value(7).toDouble(), 120.5);
}

void TestSchema::ensuringAnExistingDatabaseKeepsItsData()
{
    // Marks the existing database: a changed company name and one paddle row, both of which must
    // survive.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET EntName=?"), {QStringLiteral("已有数据")}));
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 7}});
    // created starts true, so the check below proves that ensureDatabase sets it to false for a
    // database that already exists.
    bool created = true;
    QString error;
    QVERIFY2(Schema::ensureDatabase(m_db.config(), &created, &error), qPrintable(error));
    QVERIFY(!created);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT EntName FROM TPara")), QStringLiteral("已有数据"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("1"));
}

void TestSchema::upgradeAddsMissingColumnsAndStopsOnAFailedRead()
{
    // The upgrade works on the connection the test already holds open.
    QSqlDatabase db = m_dm.database();
    QString error;
    // A database made before the column was added gets it, with its default.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TPara DROP COLUMN WebPort")));
    QVERIFY2(Schema::upgrade(db, &error), qPrintable(error));
    // The column comes back with its default filled into the existing TPara row.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT WebPort FROM TPara")), QStringLiteral("8090"));
    // A second upgrade on an up-to-date table must also succeed.
    QVERIFY2(Schema::upgrade(db, &error), qPrintable(error)); // twice changes nothing

    // A table that cannot be read says nothing about its columns: the upgrade
    // stops there and names that read, instead of altering the table blindly.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TPara RENAME TO TParaGone")));
    error.clear();
    QVERIFY(!Schema::upgrade(db, &error));
    // The error starts with the failed read and a newline, and no ALTER TABLE was tried.
    QVERIFY2(error.startsWith(QStringLiteral("SELECT * FROM TPara WHERE 1 = 0\n")), qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("ALTER TABLE")));
    // Puts the table name back before the test ends.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TParaGone RENAME TO TPara")));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_db_schema.moc"
