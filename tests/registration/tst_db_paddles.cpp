// The paddle pool: the management and picker lists, saving with the duplicate
// rule, the guarded deletion, the paddles of a lot and the rule of who may
// bid, on both engines.
#include "TestDb.h"

#include "registration/PaddleStore.h"

#include <QSqlRecord>
#include <QtTest>

// Each test function and data row runs against a freshly opened, empty database, so paddles,
// bidders and registrations are seeded inside every test.
class TestDbPaddles : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void managementListsEveryPaddleByNumber();
    void pickerOffersOnlyFreePaddlesInUse();
    void parsesPaddleNumbers_data();
    void parsesPaddleNumbers();
    void saveAddsEditsAndRefusesDuplicates();
    void deletionIsRefusedWhileAnyRegistrationHoldsTheNumber();
    void failedReadsAreReported();
    void lotPaddlesFollowTheRegistrations();
    void mayBid_data();
    void mayBid();

private:
    // Inserts a pool row directly with a number and UseStu, where 1 is the default and 0 marks a
    // stopped paddle in these tests, and returns the id from insert.
    int paddle(int code, int useStu = 1);
    int bidder(const QString &name);
    // Adds a registration for an announcement, a bidder and a paddle number. The number is a
    // QVariant so a null can be stored. AllPP is 1 when every lot is covered; otherwise each
    // listed lot gets a detail row linked by MainID.
    int registration(int pubId, int dvpId, const QVariant &hpCode, bool allLots, const QList<int> &lots = {});
    // A failed query gives {-1}, which no expected list contains, so the failure shows in the
    // comparison.
    QList<int> codes(const PaddleStore::Query &q);
    bool renameTable(const QString &from, const QString &to)
    {
        return m_dm.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    }

    TDM m_dm;
    TestDb m_db;
};

int TestDbPaddles::paddle(int code, int useStu)
{
    return m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), code}, {QStringLiteral("UseStu"), useStu}});
}

int TestDbPaddles::bidder(const QString &name)
{
    return m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name}, {QStringLiteral("UserType"), 0}});
}

int TestDbPaddles::registration(int pubId, int dvpId, const QVariant &hpCode, bool allLots, const QList<int> &lots)
{
    const int id = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), pubId},
                                                                 {QStringLiteral("DvpID"), dvpId},
                                                                 {QStringLiteral("HPCode"), hpCode},
                                                                 {QStringLiteral("AllPP"), allLots ? 1 : 0}});
    for (int lot : lots)
        m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), id}, {QStringLiteral("ResID"), lot}});
    return id;
}

QList<int> TestDbPaddles::codes(const PaddleStore::Query &q)
{
    QList<int> out;
    auto rows = m_dm.select(q.sql, q.params);
    if (!rows)
        return {-1};
    while (rows->next())
        out << rows->value(QStringLiteral("HPCode")).toInt();
    return out;
}

void TestDbPaddles::managementListsEveryPaddleByNumber()
{
    // Numbers sort as numbers, stopped paddles included.
    for (int c : {100, 9, 25})
        QVERIFY(paddle(c, c == 25 ? 0 : 1) > 0);
    // Inserted as 100, 9, 25 but expected as 9, 25, 100, which is numeric order; text order would
    // give 100, 25, 9. The stopped paddle 25 is still listed.
    QCOMPARE(codes(PaddleStore::manageQuery()), (QList<int>{9, 25, 100}));
}

void TestDbPaddles::pickerOffersOnlyFreePaddlesInUse()
{
    for (int c : {1, 2, 3, 4, 5})
        paddle(c, c == 4 ? 0 : 1);
    const int a = 11, b = 12;
    const int buyer = bidder(QStringLiteral("张三"));
    // In announcement a the bidder holds paddle 2, and in announcement b paddle 3.
    registration(a, buyer, 2, true);
    registration(b, buyer, 3, true);
    // A registration without a number (an import leaves one so) hides nothing.
    registration(a, buyer, QVariant(QMetaType(QMetaType::Int)), true);

    // Paddle 2 is held in A but offered in B; 4 is stopped everywhere.
    QCOMPARE(codes(PaddleStore::pickerQuery(a)), (QList<int>{1, 3, 5}));
    QCOMPARE(codes(PaddleStore::pickerQuery(b)), (QList<int>{1, 2, 5}));
    // freePaddles returns the same numbers as the picker query for that announcement, wrapped in
    // an optional.
    QCOMPARE(PaddleStore::freePaddles(m_dm, a), std::optional<QList<int>>(QList<int>{1, 3, 5}));
    // An announcement with no registrations offers every paddle in use, leaving out only the
    // stopped 4.
    QCOMPARE(codes(PaddleStore::pickerQuery(99)), (QList<int>{1, 2, 3, 5}));
}

// Valid numbers are 1 to 999 after trimming spaces; leading zeros are allowed. Empty and all-zero
// text give the no-number message, while signs, letters and fullwidth digits are not numbers. Both
// 1000 and a value beyond int range are reported as out of range.
void TestDbPaddles::parsesPaddleNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("7") << 7 << QString();
    QTest::newRow("spaces-around") << QStringLiteral(" 123 ") << 123 << QString();
    QTest::newRow("leading-zeros") << QStringLiteral("007") << 7 << QString();
    QTest::newRow("empty") << QString() << 0 << PaddleStore::msgNoNumber();
    QTest::newRow("zero") << QStringLiteral("000") << 0 << PaddleStore::msgNoNumber();
    QTest::newRow("letters") << QStringLiteral("12A") << 0 << PaddleStore::msgNotANumber();
    QTest::newRow("letters-only") << QStringLiteral("abc") << 0 << PaddleStore::msgNotANumber();
    QTest::newRow("sign") << QStringLiteral("-5") << 0 << PaddleStore::msgNotANumber();
    QTest::newRow("fullwidth-digit") << QStringLiteral("１２") << 0 << PaddleStore::msgNotANumber();
    QTest::newRow("above-999") << QStringLiteral("1000") << 0 << PaddleStore::msgOutOfRange();
    QTest::newRow("overflow") << QStringLiteral("99999999999999999999") << 0 << PaddleStore::msgOutOfRange();
}

void TestDbPaddles::parsesPaddleNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, message);
    QString error;
    // A value comes back only when no message is expected, and the error text is compared even on
    // success, where it must stay empty.
    const auto parsed = PaddleStore::parseHPCode(text, &error);
    QCOMPARE(parsed.has_value(), message.isEmpty());
    if (parsed)
        QCOMPARE(*parsed, value);
    QCOMPARE(error, message);
}

void TestDbPaddles::saveAddsEditsAndRefusesDuplicates()
{
    Paddle p;
    p.hpCode = 8;
    QVERIFY(PaddleStore::save(m_dm, p).ok());
    // save writes the new id back, and a paddle loaded from the table has the default in-use
    // state.
    QVERIFY(p.id > 0);
    auto loaded = PaddleStore::load(m_dm, p.id);
    QVERIFY(loaded);
    QCOMPARE(loaded->hpCode, 8);
    QCOMPARE(loaded->useStu, 1);

    // A missing ID is a new paddle, in use.
    auto fresh = PaddleStore::load(m_dm, 4711);
    QVERIFY(fresh);
    QCOMPARE(fresh->id, -1);
    QCOMPARE(fresh->useStu, 1);

    // The same number again, new or edited, is refused and writes nothing.
    Paddle twin;
    twin.hpCode = 8;
    // The duplicate of number 8 is refused before any insert, so twin keeps id -1.
    PaddleStore::SaveResult r = PaddleStore::save(m_dm, twin);
    QCOMPARE(r.message, PaddleStore::msgDuplicate());
    QCOMPARE(twin.id, -1);
    Paddle other;
    other.hpCode = 9;
    QVERIFY(PaddleStore::save(m_dm, other).ok());
    other.hpCode = 8;
    // Editing another paddle to an existing number is refused too, and its stored number stays 9.
    QCOMPARE(PaddleStore::save(m_dm, other).message, PaddleStore::msgDuplicate());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select HPCode from THP where ID=?"), {other.id}), QStringLiteral("9"));

    // Editing keeps its own number and changes the state.
    p.useStu = 0;
    // Saving p with its own number 8 is not a duplicate of itself; only its state changes.
    QVERIFY(PaddleStore::save(m_dm, p).ok());
    QCOMPARE(PaddleStore::load(m_dm, p.id)->useStu, 0);

    // Numbers outside 1..999 never reach the table.
    for (int bad : {0, -3, 1000}) {
        // Each of 0, -3 and 1000 is refused, so the count below stays at the two saved paddles.
        Paddle q;
        q.hpCode = bad;
        QVERIFY(!PaddleStore::save(m_dm, q).ok());
    }
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP")), QStringLiteral("2"));

    // A paddle another desk deleted meanwhile is not quietly reported saved.
    QVERIFY(m_dm.exec(QStringLiteral("delete from THP where ID=?"), {other.id}));
    // The row for other was deleted directly, so this save updates no row and must report the
    // missing-row text as its detail.
    other.hpCode = 10;
    r = PaddleStore::save(m_dm, other);
    QVERIFY(!r.ok());
    QCOMPARE(r.detail, TDM::noSuchRowText());
}

void TestDbPaddles::deletionIsRefusedWhileAnyRegistrationHoldsTheNumber()
{
    const int held = paddle(5);
    const int free = paddle(6);
    // Announcement 77 holds number 5 without listing lots; any registration of the number blocks
    // deletion.
    registration(77, bidder(QStringLiteral("李四")), 5, false);

    QCOMPARE(PaddleStore::remove(m_dm, held), PaddleStore::msgUsedByRegistration());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP where ID=?"), {held}), QStringLiteral("1"));
    QCOMPARE(PaddleStore::remove(m_dm, free), QString());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP where ID=?"), {free}), QStringLiteral("0"));
    // Gone already: not reported as deleted.
    QCOMPARE(PaddleStore::remove(m_dm, free), PaddleStore::msgDeleteFailed());

    // The count cannot be made: the paddle stays.
    QVERIFY(renameTable(QStringLiteral("TRegisterMain"), QStringLiteral("TRegisterMainGone")));
    // With the registration table hidden, the use count cannot run, so remove reports the count
    // error and the paddle stays.
    QCOMPARE(PaddleStore::remove(m_dm, held), PaddleStore::msgCountFailed());
    QVERIFY(renameTable(QStringLiteral("TRegisterMainGone"), QStringLiteral("TRegisterMain")));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP where ID=?"), {held}), QStringLiteral("1"));
}

void TestDbPaddles::failedReadsAreReported()
{
    // With the pool table hidden, every read fails. freePaddles returns an empty optional with
    // error text, and load returns nothing, unlike a missing id, which gives a new paddle. save
    // reports a duplicate, so a failed duplicate check writes nothing. mayBid returns false with
    // the read-failed message.
    QVERIFY(renameTable(QStringLiteral("THP"), QStringLiteral("THPGone")));
    QString error;
    QVERIFY(!PaddleStore::freePaddles(m_dm, 1, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!PaddleStore::load(m_dm, 1));
    Paddle p;
    p.hpCode = 3;
    QCOMPARE(PaddleStore::save(m_dm, p).message, PaddleStore::msgDuplicate());
    QCOMPARE(p.id, -1);
    QVERIFY(!PaddleStore::mayBid(m_dm, 1, 1, 3, true, &error));
    QCOMPARE(error, PaddleStore::msgDbReadFailed());
    QVERIFY(renameTable(QStringLiteral("THPGone"), QStringLiteral("THP")));
}

void TestDbPaddles::lotPaddlesFollowTheRegistrations()
{
    const int pub = 21, otherPub = 22;
    const int lot1 = 101, lot2 = 102, lot3 = 103;
    const int zs = bidder(QStringLiteral("张三")), ls = bidder(QStringLiteral("李四")),
              ww = bidder(QStringLiteral("王五"));
    // Registrations in announcement pub: 30 covers every lot, 4 lists lots 101 and 103, and 12
    // lists 102. Number 7 belongs to another announcement and never appears.
    registration(pub, zs, 30, true);                // every lot
    registration(pub, ls, 4, false, {lot1, lot3});  // two listed lots
    registration(pub, ww, 12, false, {lot2});
    registration(otherPub, ww, 7, true);            // another announcement

    // Formats each row as number:bidder name so both columns are checked together.
    auto rows = [&](int lot) {
        const PaddleStore::Query q = PaddleStore::RreadyHPList(pub, lot);
        QStringList out;
        auto r = m_dm.select(q.sql, q.params);
        while (r && r->next())
            out << r->value(QStringLiteral("HPCode")).toString() + QLatin1Char(':')
                       + r->value(QStringLiteral("DVPName")).toString();
        return out;
    };
    // 4 comes before 30, so rows are ordered numerically, not as text.
    QCOMPARE(rows(lot1), (QStringList{QStringLiteral("4:李四"), QStringLiteral("30:张三")}));
    QCOMPARE(rows(lot2), (QStringList{QStringLiteral("12:王五"), QStringLiteral("30:张三")}));
    QCOMPARE(rows(lot3), (QStringList{QStringLiteral("4:李四"), QStringLiteral("30:张三")}));
    // A lot no registration lists still shows the all-lots registration.
    QCOMPARE(rows(999), QStringList{QStringLiteral("30:张三")});
}

void TestDbPaddles::mayBid_data()
{
    QTest::addColumn<int>("hpCode");
    QTest::addColumn<int>("lot");
    QTest::addColumn<bool>("unregisteredAllowed");
    QTest::addColumn<QString>("message");
    const QString ok;
    // 30 covers every lot, so it may bid on 102. Number 4 lists only 101, so 102 is refused.
    // Number 7 is registered only in announcement 22.
    QTest::newRow("all-lots-registration") << 30 << 102 << false << ok;
    QTest::newRow("listed-lot") << 4 << 101 << false << ok;
    QTest::newRow("lot-not-listed") << 4 << 102 << false << PaddleStore::msgNotRegisteredForLot();
    QTest::newRow("registered-in-other-announcement") << 7 << 101 << false << PaddleStore::msgNotRegisteredForLot();
    QTest::newRow("not-registered") << 50 << 101 << false << PaddleStore::msgNotRegisteredForLot();
    // With unregisteredAllowed, pool paddle 50 may bid without any registration, but 51 is not in
    // the pool and is still refused.
    QTest::newRow("setting-lets-pool-paddle-bid") << 50 << 101 << true << ok;
    QTest::newRow("setting-still-needs-pool") << 51 << 101 << true << PaddleStore::msgNotInPool();
    // 66 is registered for every lot but has no pool row, so the pool check refuses it.
    QTest::newRow("registered-but-left-pool") << 66 << 101 << false << PaddleStore::msgNotInPool();
}

void TestDbPaddles::mayBid()
{
    QFETCH(int, hpCode);
    QFETCH(int, lot);
    QFETCH(bool, unregisteredAllowed);
    QFETCH(QString, message);
    // Only 4, 7, 30 and 50 are put in the pool; 51 and 66 are not.
    for (int c : {4, 7, 30, 50})
        paddle(c);
    const int pub = 21;
    const int zs = bidder(QStringLiteral("张三"));
    registration(pub, zs, 30, true);
    registration(pub, zs, 4, false, {101});
    registration(pub, zs, 66, true); // a number imported without a pool row
    registration(22, zs, 7, true);

    QString error;
    QCOMPARE(PaddleStore::mayBid(m_dm, pub, lot, hpCode, unregisteredAllowed, &error), message.isEmpty());
    QCOMPARE(error, message);
    // The overload without the flag must behave as if false were passed, so it is checked only for
    // those rows.
    if (!unregisteredAllowed) {
        error.clear();
        QCOMPARE(PaddleStore::mayBid(m_dm, pub, lot, hpCode, &error), message.isEmpty());
        QCOMPARE(error, message);
    }
}

QTEST_GUILESS_MAIN(TestDbPaddles)
#include "tst_db_paddles.moc"
