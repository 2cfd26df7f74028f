// The data module's lookups, writes and transactions on both engines.
#include "TestDb.h"

#include <QSqlRecord>
#include <QtTest>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    // The macro opens a fresh test database for each test; cleanup tears it down.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void lookupsReturnEmptyForNoRowNullAndFailure();
    void floatLookupIsZeroWithoutAValue();
    void itemsSkipEmptyValuesAndSurviveBadQueries();
    void insertReturnsNewIdsAndUpdateWritesColumns();
    void textIsStoredLiterally_data();
    void textIsStoredLiterally();
    void datesCompareAsDates();
    void transactionCommitsOrRollsBackAsAWhole();
    void innerRollbackSpoilsTheOuterCommit();
    void duplicatePaddleIsRefused();
    void failedBeginRefusesEveryStatementOfItsScope();
    void updateOfAMissingRowFails();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestDataModule::lookupsReturnEmptyForNoRowNullAndFailure()
{
    // No row with ID 42 exists, so the lookup gives an empty string.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT SaleAddress FROM TPubMain WHERE ID=?"), {42}), QString());
    const int id = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2024-01")}});
    QVERIFY(id > 0);
    // NULL column
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT SaleAddress FROM TPubMain WHERE ID=?"), {id}), QString());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT PubCode FROM TPubMain WHERE ID=?"), {id}),
             QStringLiteral("2024-01"));
    // A broken statement is swallowed, and the connection stays usable afterwards.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT NoSuchColumn FROM TPubMain")), QString());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPubMain")), QStringLiteral("1"));
}

void TestDataModule::floatLookupIsZeroWithoutAValue()
{
    // The argument starts at the select list, with no SELECT. A max over an empty table gives
    // NULL, and an unknown function fails; both read as 0.0.
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("max(Total) FROM TSaleSuccess")), 0.0);
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("bogus(Total) FROM TSaleSuccess")), 0.0);
    m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("Total"), 12.3456}});
    m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("Total"), 7.5}});
    // Both totals pass Total > 1.0, so the max is 12.3456. QCOMPARE on doubles is fuzzy, so small
    // storage rounding would not matter.
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("max(Total) FROM TSaleSuccess WHERE Total>?"), {1.0}), 12.3456);
}

void TestDataModule::itemsSkipEmptyValuesAndSurviveBadQueries()
{
    // Four rows: two names, a null string and an empty string. Only the two real names come back,
    // and the stale "old" entry is replaced rather than kept.
    for (const QVariant &name : {QVariant(QStringLiteral("张三")), QVariant(QString()), QVariant(QStringLiteral("")),
                                 QVariant(QStringLiteral("李四"))})
        m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0}, {QStringLiteral("Name"), name}});
    QStringList items{QStringLiteral("old")};
    QVERIFY(m_dm.GetDataBySQLToItems(QStringLiteral("SELECT Name FROM TBuy ORDER BY ID"), items));
    QCOMPARE(items, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

    // A failed query returns false and leaves the list exactly as it was.
    QVERIFY(!m_dm.GetDataBySQLToItems(QStringLiteral("SELECT FROM WHERE"), items));
    QCOMPARE(items, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

void TestDataModule::insertReturnsNewIdsAndUpdateWritesColumns()
{
    const int a = m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 1}});
    const int b = m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 2}});
    QVERIFY(a > 0);
    // Ids increase with each insert, so b is greater than a.
    QVERIFY(b > a);
    QVERIFY(m_dm.update(QStringLiteral("THP"), b, {{QStringLiteral("UseStu"), 0}}));
    QCOMPARE(m_dm.row(QStringLiteral("THP"), b).value(QStringLiteral("UseStu")).toInt(), 0);
    // Row a, never updated, still reads 1, so the update touched only row b.
    QCOMPARE(m_dm.row(QStringLiteral("THP"), a).value(QStringLiteral("UseStu")).toInt(), 1);
    QVERIFY(m_dm.row(QStringLiteral("THP"), 9999).isEmpty());

    QString error;
    // Inserting into a missing table returns -1 and fills the optional error text.
    QCOMPARE(m_dm.insert(QStringLiteral("NoSuchTable"), {{QStringLiteral("X"), 1}}, &error), -1);
    QVERIFY(!error.isEmpty());
}

void TestDataModule::textIsStoredLiterally_data()
{
    // The cases cover SQL quote and comment characters, LIKE wildcards, a backslash and a Han
    // character outside the BMP, which QString stores as a surrogate pair.
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien's 拍卖行");
    QTest::newRow("percent-underscore") << QStringLiteral("100%_成交");
    QTest::newRow("backslash") << QStringLiteral("浙江省\\杭州市");
    QTest::newRow("quotes-semicolon") << QStringLiteral("\"; DROP TABLE TBuy; --");
    QTest::newRow("rare-han") << QStringLiteral("𠀋龘");
}

void TestDataModule::textIsStoredLiterally()
{
    QFETCH(QString, text);
    const int id = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), text}, {QStringLiteral("City"), text}});
    QVERIFY(id > 0);
    // The text is bound as a parameter in the WHERE clause and matches exactly. A count of 1 shows
    // the injection-like row neither added nor dropped anything.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT City FROM TBuy WHERE Name=?"), {text}), text);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TBuy")), QStringLiteral("1"));
}

void TestDataModule::datesCompareAsDates()
{
    const QDateTime morning(QDate(2024, 5, 18), QTime(9, 30));
    const QDateTime evening(QDate(2024, 5, 18), QTime(20, 0));
    const QDateTime nextDay(QDate(2024, 5, 19), QTime(0, 0));
    for (const QDateTime &t : {morning, evening, nextDay})
        m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("OcrTime"), t}});
    // The register's day filter: from the start day up to the day after the end.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TSaleDetailed WHERE OcrTime>=? AND OcrTime<?"),
                               {QDateTime(QDate(2024, 5, 18), QTime(0, 0)), nextDay}),
             QStringLiteral("2"));
    auto q = m_dm.select(QStringLiteral("SELECT OcrTime FROM TSaleDetailed ORDER BY OcrTime DESC"));
    QVERIFY(q && q->next());
    // The latest time comes back equal to nextDay, so midnight survives the round trip.
    QCOMPARE(q->value(0).toDateTime(), nextDay);
}

void TestDataModule::transactionCommitsOrRollsBackAsAWhole()
{
    {
        // The insert happens inside t. Because t is never committed, leaving its scope rolls the
        // insert back, and the count below is 0.
        DbTransaction t(m_dm);
        QVERIFY(t.isActive());
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("A1")}});
        // not committed: rolled back when t goes out of scope
    }
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TRes")), QStringLiteral("0"));
    {
        DbTransaction t(m_dm);
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("A1")}});
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("A2")}});
        QVERIFY(t.commit());
    }
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TRes")), QStringLiteral("2"));
    // With both transactions closed, the module's nesting depth is back to 0.
    QCOMPARE(m_dm.transactionDepth(), 0);
}

void TestDataModule::innerRollbackSpoilsTheOuterCommit()
{
    DbTransaction outer(m_dm);
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("B1")}});
    {
        DbTransaction inner(m_dm);
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), QStringLiteral("B2")}});
        // The inner rollback spoils the whole outer transaction. outer.commit() then fails and B1
        // disappears too.
        inner.rollback();
    }
    QVERIFY(!outer.commit());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TRes")), QStringLiteral("0"));
    QCOMPARE(m_dm.transactionDepth(), 0);
}

void TestDataModule::duplicatePaddleIsRefused()
{
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 88}}) > 0);
    QString error;
    // HPCode must be unique, so a second 88 is refused with an error text, leaving a single row.
    QCOMPARE(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 88}}, &error), -1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("1"));
}

void TestDataModule::failedBeginRefusesEveryStatementOfItsScope()
{
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 1}}) > 0);
    {
        // While blocked is alive, beginning a transaction fails.
        BlockedBegin blocked(m_dm);
        QVERIFY(blocked.isBlocking());
        {
            DbTransaction t(m_dm);
            QVERIFY(!t.isActive());
            // A failed begin marks the module as in a failed transaction. Every statement until
            // t's scope ends is then refused with a "could not begin" error.
            QVERIFY(m_dm.inFailedTransaction());
            // A writer that does not look at isActive() is stopped at its
            // first statement rather than committing row by row.
            QCOMPARE(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 2}}), -1);
            QVERIFY(!m_dm.exec(QStringLiteral("DELETE FROM THP")));
            QVERIFY(m_dm.lastError().contains(QStringLiteral("could not begin")));
            {
                // A nested transaction inside the failed one does not become active either, and
                // writes stay refused.
                DbTransaction inner(m_dm);
                QVERIFY(!inner.isActive());
                QVERIFY(!m_dm.update(QStringLiteral("THP"), 1, {{QStringLiteral("UseStu"), 0}}));
            }
            QVERIFY(m_dm.inFailedTransaction());
            QVERIFY(!t.commit());
            QVERIFY(!m_dm.exec(QStringLiteral("DELETE FROM THP")));
        }
        // Leaving t's scope clears the failed state even though blocked is still alive.
        QVERIFY(!m_dm.inFailedTransaction());
    }
    // Only the row inserted before the block remains.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("1"));
    QCOMPARE(m_dm.transactionDepth(), 0);
    // Once the engine answers again, so does the data module.
    DbTransaction t(m_dm);
    QVERIFY(t.isActive());
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 2}}) > 0);
    QVERIFY(t.commit());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("2"));
}

void TestDataModule::updateOfAMissingRowFails()
{
    const int id = m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 7}});
    QVERIFY(id > 0);
    // Writing the values a row already has still finds the row.
    QVERIFY(m_dm.update(QStringLiteral("THP"), id, {{QStringLiteral("HPCode"), 7}}));
    QVERIFY(!m_dm.lastFailureWasNoSuchRow());

    QString error;
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM THP WHERE ID=?"), {id}));
    // After the delete, the update matches no row. It fails with the no-such-row flag set and the
    // error equal to TDM::noSuchRowText().
    QVERIFY(!m_dm.update(QStringLiteral("THP"), id, {{QStringLiteral("UseStu"), 0}}, &error));
    QVERIFY(m_dm.lastFailureWasNoSuchRow());
    QCOMPARE(error, TDM::noSuchRowText());
    // execOnRow applies the same rule to any statement: affecting no row counts as a no-such-row
    // failure.
    QVERIFY(!m_dm.execOnRow(QStringLiteral("DELETE FROM THP WHERE ID=?"), {id}));
    QVERIFY(m_dm.lastFailureWasNoSuchRow());

    // A fixed condition narrows the row: a bidder is not written as a consignor.
    const int bidder = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲")},
                                                           {QStringLiteral("UserType"), 0}});
    // The extra condition UserType=1 excludes this bidder (UserType 0). No row matches, so the
    // name stays 甲.
    QVERIFY(!m_dm.update(QStringLiteral("TBuy"), bidder, {{QStringLiteral("Name"), QStringLiteral("乙")}}, nullptr,
                         QStringLiteral("UserType=1")));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT Name FROM TBuy WHERE ID=?"), {bidder}), QStringLiteral("甲"));

    // Any other failure is not mistaken for a missing row.
    QVERIFY(!m_dm.update(QStringLiteral("NoSuchTable"), 1, {{QStringLiteral("X"), 1}}));
    QVERIFY(!m_dm.lastFailureWasNoSuchRow());
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_db_datamodule.moc"
