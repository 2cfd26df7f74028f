// Saves of another desk reach this desk's feed within a second on
// PostgreSQL: one signal for a burst, nothing for a rolled-back save or for
// this desk's own saves, and again after the connection was reopened or the
// database upgraded. On SQLite the feed stays silent.
#include "TestDb.h"

#include "app/ChangeFeed.h"
#include "db/Schema.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TestDbChangeFeed : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void otherDesksSaveArrivesWithinASecond_data();
    void otherDesksSaveArrivesWithinASecond();
    void rolledBackSaveTellsNobody();
    void burstIsOneSignalAndOwnSavesStayHere();
    void reopenedConnectionListensAgain();
    void sessionEndedByTheServerListensAgainAtOnce();
    void upgradeAddsMissingTriggers();

private:
    // Runs statements on the second connection, in one transaction that
    // commits or rolls back.
    bool otherDesk(const QStringList &statements, bool commit = true);
    QSet<QString> tablesOf(const QSignalSpy &spy) const;

    TDM m_dm;
    TestDb m_db;
    const QString m_other = QStringLiteral("otherDesk");
};

void TestDbChangeFeed::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    QSqlDatabase db = m_db.config().addConnection(m_other);
    QString error;
    QVERIFY2(db.open() && m_db.config().selectSchema(db, &error), qPrintable(error + db.lastError().text()));
}

void TestDbChangeFeed::cleanup()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_other, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_other);
    m_db.tearDown();
}

bool TestDbChangeFeed::otherDesk(const QStringList &statements, bool commit)
{
    QSqlDatabase db = QSqlDatabase::database(m_other, false);
    if (!db.transaction())
        return false;
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            db.rollback();
            return false;
        }
    }
    return commit ? db.commit() : db.rollback();
}

QSet<QString> TestDbChangeFeed::tablesOf(const QSignalSpy &spy) const
{
    QSet<QString> out;
    for (const QList<QVariant> &args : spy)
        out.unite(args.at(0).value<QSet<QString>>());
    return out;
}

void TestDbChangeFeed::otherDesksSaveArrivesWithinASecond_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QSet<QString>>("tables");
    QTest::newRow("registration")
        << QStringList{QStringLiteral("INSERT INTO TRegisterMain (PubID, DvpID, HPCode) VALUES (1, 1, 5)"),
                       QStringLiteral("INSERT INTO TRegisterResDetail (MainID, ResID) VALUES (1, 1)")}
        << QSet<QString>{QStringLiteral("TRegisterMain"), QStringLiteral("TRegisterResDetail")};
    QTest::newRow("bid") << QStringList{QStringLiteral("INSERT INTO TSaleDetailed (PubID, ResID, HPCode) VALUES (1, 1, 5)")}
                         << QSet<QString>{QStringLiteral("TSaleDetailed")};
    QTest::newRow("deal") << QStringList{QStringLiteral("INSERT INTO TSaleSuccess (BillID, PubID, ResID) VALUES ('2026-0001', 1, 1)"),
                                         QStringLiteral("UPDATE TRes SET SaleStu = 1 WHERE ID = 1")}
                          << QSet<QString>{QStringLiteral("TSaleSuccess"), QStringLiteral("TRes")};
    QTest::newRow("party") << QStringList{QStringLiteral("INSERT INTO TBuy (Name) VALUES ('甲')"),
                                          QStringLiteral("DELETE FROM TBuyLinker")}
                           << QSet<QString>{QStringLiteral("TBuy"), QStringLiteral("TBuyLinker")};
    QTest::newRow("paddle") << QStringList{QStringLiteral("INSERT INTO THP (HPCode) VALUES (77)")}
                            << QSet<QString>{QStringLiteral("THP")};
}

void TestDbChangeFeed::otherDesksSaveArrivesWithinASecond()
{
    QFETCH(QStringList, statements);
    QFETCH(QSet<QString>, tables);
    ChangeFeed feed(m_dm);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    if (!m_dm.isPostgres()) {
        // One desk: nothing to listen to, and nothing is said.
        QVERIFY(!feed.start());
        QVERIFY(otherDesk(statements));
        QVERIFY(!spy.wait(300));
        return;
    }
    QVERIFY(feed.start());
    QVERIFY(feed.isListening());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(otherDesk(statements));
    QVERIFY(spy.wait(1000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Statements of one transaction come together.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(tablesOf(spy), tables);
}

void TestDbChangeFeed::rolledBackSaveTellsNobody()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no other desk to tell");
    ChangeFeed feed(m_dm);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    QVERIFY(feed.start());
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TRegisterMain (PubID, DvpID, HPCode) VALUES (1, 1, 5)")}, false));
    QVERIFY(!spy.wait(500));
    // The next committed save is told, alone.
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TBuy (Name) VALUES ('乙')")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(tablesOf(spy), QSet<QString>{QStringLiteral("TBuy")});
}

void TestDbChangeFeed::burstIsOneSignalAndOwnSavesStayHere()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no other desk to tell");
    ChangeFeed feed(m_dm);
    feed.setGatherMs(200);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    QVERIFY(feed.start());
    // Twenty saves, each its own transaction, in a burst.
    for (int i = 0; i < 20; ++i)
        QVERIFY(otherDesk({QStringLiteral("INSERT INTO TSaleDetailed (PubID, ResID, HPCode) VALUES (1, 1, %1)").arg(i)}));
    QVERIFY(spy.wait(1000));
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    spy.clear();

    // This desk's own save: the window refreshes itself, the feed is quiet.
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("丙")}}) > 0);
    QVERIFY(!spy.wait(500));
    feed.setIncludeOwn(true);
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("丁")}}) > 0);
    QVERIFY(spy.wait(1000));
    QCOMPARE(tablesOf(spy), QSet<QString>{QStringLiteral("TBuy")});
}

void TestDbChangeFeed::reopenedConnectionListensAgain()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no other desk to tell");
    ChangeFeed feed(m_dm);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    QVERIFY(feed.start());
    // The connection goes away under the feed: nothing breaks, and once it
    // is back the feed listens again by itself.
    m_dm.close();
    QVERIFY(!feed.isListening());
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TBuy (Name) VALUES ('戊')")}));
    QTest::qWait(200);
    QString error;
    QVERIFY2(m_dm.open(m_db.config(), &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(feed.isListening(), 5000);
    spy.clear();
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TRes (PubID) VALUES (1)")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(tablesOf(spy), QSet<QString>{QStringLiteral("TRes")});
}

void TestDbChangeFeed::sessionEndedByTheServerListensAgainAtOnce()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no server to lose");
    ChangeFeed feed(m_dm);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    QVERIFY(feed.start());
    // The server ends this desk's session (a restart, a blip): the next
    // statement opens the connection again and the feed listens at once,
    // without waiting for its watch.
    QVariant pid;
    QVERIFY(m_dm.scalar(QStringLiteral("SELECT pg_backend_pid()"), {}, &pid));
    {
        QSqlQuery kill(QSqlDatabase::database(m_other, false));
        QVERIFY(kill.prepare(QStringLiteral("SELECT pg_terminate_backend(?)")));
        kill.addBindValue(pid);
        QVERIFY2(kill.exec(), qPrintable(kill.lastError().text()));
    }
    QTest::qWait(100);
    // The first statement may fail (it finds the session gone) or the
    // listening socket told first; either way the one after it runs.
    m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara")), QStringLiteral("1"));
    QVERIFY(!m_dm.connectionLost());
    QVERIFY(feed.isListening());
    spy.clear();
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TRes (PubID) VALUES (1)")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(tablesOf(spy), QSet<QString>{QStringLiteral("TRes")});
}

void TestDbChangeFeed::upgradeAddsMissingTriggers()
{
    if (!m_dm.isPostgres())
        QSKIP("the triggers are PostgreSQL's");
    // A database made before desks told each other.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TRIGGER quillon_change_tregistermain ON TRegisterMain")));
    QSqlDatabase db = m_dm.database();
    QString error;
    QVERIFY2(Schema::upgrade(db, &error), qPrintable(error));
    QVERIFY2(Schema::upgrade(db, &error), qPrintable(error)); // twice changes nothing
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid"
                                              " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                              " WHERE g.tgname = ? AND n.nspname = current_schema()"),
                               {QStringLiteral("quillon_change_tregistermain")}).toInt(),
             1);
    ChangeFeed feed(m_dm);
    QSignalSpy spy(&feed, &ChangeFeed::changed);
    QVERIFY(feed.start());
    QVERIFY(otherDesk({QStringLiteral("INSERT INTO TRegisterMain (PubID, DvpID, HPCode) VALUES (1, 2, 6)")}));
    QVERIFY(spy.wait(1000));
    QCOMPARE(tablesOf(spy), QSet<QString>{QStringLiteral("TRegisterMain")});
}

QTEST_GUILESS_MAIN(TestDbChangeFeed)
#include "tst_db_changefeed.moc"
