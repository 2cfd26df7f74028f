// One desk runs a lot: two desks starting it get one winner (also at the
// same moment from two connections), a quiet holder loses it after the
// timeout, the manager password takes it over, and a desk that does not
// hold a lot can neither start it, bid on it nor close it; desks are told
// apart by installation; on both engines.
#include "TestDb.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/LocalSettings.h"
#include "app/SysParams.h"
#include "bidding/BidStore.h"
#include "bidding/DeskState.h"
#include "bidding/LotLock.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
const LotLock::Desk kDeskA{QStringLiteral("前台A/clerk"), QStringLiteral("token-a")};
const LotLock::Desk kDeskB{QStringLiteral("后台B/clerk"), QStringLiteral("token-b")};

// A second connection to the test database, as another desk would have.
class OtherConnection
{
public:
    OtherConnection(const DbConfig &config, const QString &name) : m_name(name)
    {
        QSqlDatabase db = config.addConnection(name);
        m_ok = db.open() && config.selectSchema(db, &m_error);
        if (!m_ok && m_error.isEmpty())
            m_error = db.lastError().text();
    }
    ~OtherConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// Ends the session of dm's connection from another connection, as a server
// restart or a network blip does; dm learns it at its next statement.
bool dropSession(TDM &dm, const OtherConnection &other)
{
    QVariant pid;
    if (!dm.scalar(QStringLiteral("SELECT pg_backend_pid()"), {}, &pid))
        return false;
    QSqlQuery kill(other.db());
    if (!kill.prepare(QStringLiteral("SELECT pg_terminate_backend(?)")))
        return false;
    kill.addBindValue(pid);
    if (!kill.exec())
        return false;
    for (int i = 0; i < 500; ++i) {
        QSqlQuery gone(other.db());
        gone.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"));
        gone.addBindValue(pid);
        if (gone.exec() && gone.next() && gone.value(0).toInt() == 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}
} // namespace

class TestDbLotLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void secondDeskIsRefusedAndSeesTheHolder();
    void startsAtTheSameMomentHaveOneWinner();
    void quietHolderLosesTheLotAfterTheTimeout();
    void takeOverNeedsTheManagerPassword_data();
    void takeOverNeedsTheManagerPassword();
    void deskNotHoldingTheLotCannotStartBidOrClose();
    void deskLetsGoOnDealAndWhenLeavingTheLot();
    void takenOverLotGoesOnFromTheStoredBids_data();
    void takenOverLotGoesOnFromTheStoredBids();
    void storeRefusesAPriceNotAboveTheStoredLatest();
    void correctionsNeedTheLotRunHere();
    void upgradeAddsTheLockTable();
    void eachInstallationIsADeskOfItsOwn();
    void copiedOrUnwritableInstallationsKeepApart();
    void sameNameFromTwoInstallationsDoesNotShareALot();
    void outageKeepsTheLotAndTheBeatRenewsIt();
    void bidAcrossAnOutageIsStoredOnce();

private:
    int lot(int pmSort);
    int count(const QString &sql, const QVariantList &params = {});
    void ageLock(int resId, int seconds);
    DeskPeople people() const { return {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                        QStringLiteral("公证处"), QStringLiteral("一号厅")}; }

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
};

void TestDbLotLock::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    Para() = SysParams{};
    Para().jjHPNoReg = 1;
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")}});
    for (int hp : {1, 2})
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
}

void TestDbLotLock::cleanup()
{
    LotLock::setDeskName(QString());
    m_dm.setReconnectPauseMs(1500);
    Para() = SysParams{};
    m_db.tearDown();
}

int TestDbLotLock::lot(int pmSort)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), pmSort},
                                                {QStringLiteral("ResCode"), QStringLiteral("L%1").arg(pmSort)},
                                                {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(pmSort)},
                                                {QStringLiteral("ResType"), 5},
                                                {QStringLiteral("Qty"), 1},
                                                {QStringLiteral("MoneyStart"), 100},
                                                {QStringLiteral("MoneyStep"), 10},
                                                {QStringLiteral("SaleStu"), 0}});
}

int TestDbLotLock::count(const QString &sql, const QVariantList &params)
{
    QVariant v;
    if (!m_dm.scalar(sql, params, &v))
        return -1;
    return v.toInt();
}

void TestDbLotLock::ageLock(int resId, int seconds)
{
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TLotLock SET Beat = Beat - ? WHERE ResID = ?"), {seconds, resId}));
}

void TestDbLotLock::secondDeskIsRefusedAndSeesTheHolder()
{
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    for (int i = 0; i < 10; ++i) {
        const int resId = lot(i + 1);
        // Each desk goes first in turn.
        const bool aFirst = i % 2 == 0;
        QSqlDatabase first = aFirst ? m_dm.database() : other.db();
        QSqlDatabase second = aFirst ? other.db() : m_dm.database();
        const LotLock::TakeOutcome won = LotLock::take(first, resId, aFirst ? kDeskA : kDeskB);
        QCOMPARE(int(won.result), int(LotLock::Take::Taken));
        const LotLock::TakeOutcome lost = LotLock::take(second, resId, aFirst ? kDeskB : kDeskA);
        QCOMPARE(int(lost.result), int(LotLock::Take::HeldByOther));
        QCOMPARE(lost.holder.desk, (aFirst ? kDeskA : kDeskB).name);
        QVERIFY(lost.holder.since.isValid());
        QVERIFY(LotLock::heldText(lost.holder).contains(lost.holder.desk));
        // The holder starting again keeps it.
        QCOMPARE(int(LotLock::take(first, resId, aFirst ? kDeskA : kDeskB).result), int(LotLock::Take::Taken));
    }
    // Let go, the lot is free for the other desk.
    const int resId = lot(99);
    QCOMPARE(int(LotLock::take(m_dm.database(), resId, kDeskA).result), int(LotLock::Take::Taken));
    QVERIFY(LotLock::release(m_dm.database(), resId, kDeskA));
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::Taken));
    // Releasing a lot another desk holds changes nothing.
    QVERIFY(LotLock::release(m_dm.database(), resId, kDeskA));
    QCOMPARE(LotLock::holder(m_dm.database(), resId)->token, kDeskB.token);
}

void TestDbLotLock::startsAtTheSameMomentHaveOneWinner()
{
    constexpr int lots = 40;
    QList<int> ids;
    for (int i = 0; i < lots; ++i)
        ids << lot(i + 1);
    const DbConfig config = m_db.config();
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    auto desk = [&](const QString &name, const LotLock::Desk &d, QVector<int> &mine) {
        OtherConnection conn(config, name);
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        if (!conn.ok()) {
            ++failures;
            return;
        }
        for (int i = 0; i < lots; ++i) {
            const LotLock::TakeOutcome out = LotLock::take(conn.db(), ids.at(i), d);
            if (out.result == LotLock::Take::Taken)
                ++mine[i];
            else if (out.result == LotLock::Take::Failed)
                ++failures;
        }
    };
    QVector<int> winsA(lots, 0), winsB(lots, 0);
    std::thread a([&] { desk(QStringLiteral("raceA"), kDeskA, winsA); });
    std::thread b([&] { desk(QStringLiteral("raceB"), kDeskB, winsB); });
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    for (int i = 0; i < lots; ++i)
        QCOMPARE(winsA.at(i) + winsB.at(i), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TLotLock")), lots);
}

void TestDbLotLock::quietHolderLosesTheLotAfterTheTimeout()
{
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::Taken));
    // Beating keeps it: a few seconds of silence are not enough.
    ageLock(resId, LotLock::TimeoutSeconds - 5);
    QCOMPARE(int(LotLock::beat(other.db(), resId, kDeskB)), int(LotLock::Beat::Held));
    ageLock(resId, LotLock::TimeoutSeconds - 5);
    QCOMPARE(int(LotLock::take(m_dm.database(), resId, kDeskA).result), int(LotLock::Take::HeldByOther));
    // Quiet past the timeout: the next desk takes it, the old holder learns at its next beat.
    ageLock(resId, 10);
    QCOMPARE(int(LotLock::take(m_dm.database(), resId, kDeskA).result), int(LotLock::Take::Taken));
    QCOMPARE(LotLock::holder(m_dm.database(), resId)->desk, kDeskA.name);
    QCOMPARE(int(LotLock::beat(other.db(), resId, kDeskB)), int(LotLock::Beat::TakenByOther));
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::HeldByOther));
}

void TestDbLotLock::takeOverNeedsTheManagerPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("taken");
    QTest::newRow("right") << Schema::initialManagerPassword() << true;
    QTest::newRow("wrong") << QStringLiteral("123") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestDbLotLock::takeOverNeedsTheManagerPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, taken);
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::Taken));
    // As the desk does it: the manager password first, then the lot whoever holds it.
    QVERIFY(SysParamsStore::ReadyPara(m_dm));
    const bool allowed = SysParamsStore::checkManagerPassword(password);
    QCOMPARE(allowed, taken);
    QString error;
    if (allowed)
        QVERIFY2(LotLock::forceTake(m_dm.database(), resId, kDeskA, &error), qPrintable(error));
    QCOMPARE(LotLock::holder(m_dm.database(), resId)->token, taken ? kDeskA.token : kDeskB.token);
    QCOMPARE(int(LotLock::beat(other.db(), resId, kDeskB)),
             int(taken ? LotLock::Beat::TakenByOther : LotLock::Beat::Held));
}

void TestDbLotLock::deskNotHoldingTheLotCannotStartBidOrClose()
{
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    DeskState desk(m_dm);
    desk.setDesk(kDeskA);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());

    // Desk B runs the lot: this desk may not start it and is told who does.
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::Taken));
    const QString refused = desk.startLot(people());
    QVERIFY2(refused.contains(kDeskB.name), qPrintable(refused));
    QVERIFY(desk.lotHeldElsewhere());
    QVERIFY(!desk.started());

    // The store refuses a bid whoever asks, and nothing is written.
    BidStore::NewBid nb;
    nb.pubId = m_pub;
    nb.hpCode = 1;
    nb.deskPrice = 110;
    nb.desk = kDeskA;
    const std::optional<SaleLot> saleLot = BidStore::lot(m_dm, resId);
    QVERIFY(saleLot);
    QVERIFY(BidStore::recordBid(m_dm, *saleLot, nb).message.contains(kDeskB.name));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")), 0);

    // Taken over with the password (asked by the window): this desk runs it now.
    QCOMPARE(desk.takeOverLot(people()), QString());
    QVERIFY(desk.started());
    desk.setPaddleText(QStringLiteral("1"));
    desk.setPriceText(QStringLiteral("110"));
    QCOMPARE(desk.recordBid(people()), QString());

    // Desk B takes it back: this desk's next bid and its deal are refused,
    // and its next beat tells it the lot is gone.
    QVERIFY(LotLock::forceTake(other.db(), resId, kDeskB));
    desk.setPaddleText(QStringLiteral("2"));
    desk.setPriceText(QStringLiteral("120"));
    QVERIFY(desk.recordBid(people()).contains(kDeskB.name));
    QVERIFY(desk.finishDeal(1).contains(kDeskB.name));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleSuccess")), 0);
    QCOMPARE(count(QStringLiteral("SELECT SaleStu FROM TRes WHERE ID = ?"), {resId}), 0);
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::TakenByOther));
    QVERIFY(!desk.started());
}

void TestDbLotLock::deskLetsGoOnDealAndWhenLeavingTheLot()
{
    const int first = lot(1);
    const int second = lot(2);
    {
        DeskState desk(m_dm);
        desk.setDesk(kDeskA);
        QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
        QCOMPARE(desk.startLot(people()), QString());
        QCOMPARE(LotLock::holder(m_dm.database(), first)->token, kDeskA.token);
        QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Held));
        // Leaving the lot lets go.
        QVERIFY(desk.nextLot());
        QVERIFY(!LotLock::holder(m_dm.database(), first));
        QCOMPARE(desk.startLot(people()), QString());
        desk.setPaddleText(QStringLiteral("1"));
        desk.setPriceText(QStringLiteral("110"));
        QCOMPARE(desk.recordBid(people()), QString());
        QCOMPARE(desk.finishDeal(1), QString());
        QVERIFY(!LotLock::holder(m_dm.database(), second));
        // A desk closed while running a lot lets go too.
        desk.selectLot(0);
        QCOMPARE(desk.startLot(people()), QString());
        QVERIFY(LotLock::holder(m_dm.database(), first));
    }
    QVERIFY(!LotLock::holder(m_dm.database(), first));
}

void TestDbLotLock::takenOverLotGoesOnFromTheStoredBids_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::newRow("after the timeout") << false;
    QTest::newRow("with the manager password") << true;
}

// Desk B leaves lot 1 selected while desk A runs it, records four bids and
// dies. B then takes the lot: it shows A's bids, proposes above the highest,
// refuses a lower price and sells to the right paddle at the right price.
void TestDbLotLock::takenOverLotGoesOnFromTheStoredBids()
{
    QFETCH(bool, withPassword);
    for (int hp : {3, 4, 5})
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
    OtherConnection other(m_db.config(), QStringLiteral("deskA"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TRes SET MoneyStart = 10, MoneyStep = 1 WHERE ID = ?"), {resId}));
    DeskState deskB(m_dm);
    deskB.setDesk(kDeskB);
    QCOMPARE(deskB.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    QVERIFY(deskB.bids().isEmpty());

    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskA).result), int(LotLock::Take::Taken));
    const SaleLot saleLot = *BidStore::lot(m_dm, resId);
    const QList<QPair<int, double>> aBids{{1, 11}, {2, 12}, {3, 15}, {4, 18}};
    for (const auto &[hp, price] : aBids) {
        BidStore::NewBid nb;
        nb.pubId = m_pub;
        nb.pubNo = QStringLiteral("PM-1");
        nb.hpCode = hp;
        nb.deskPrice = price;
        nb.desk = kDeskA;
        QCOMPARE(BidStore::recordBid(m_dm, saleLot, nb).message, QString());
    }
    // Desk A is gone: no more beats.
    QVERIFY(deskB.startLot(people()).contains(kDeskA.name));
    if (withPassword) {
        QCOMPARE(deskB.takeOverLot(people()), QString());
    } else {
        ageLock(resId, LotLock::TimeoutSeconds + 5);
        QCOMPARE(deskB.startLot(people()), QString());
    }
    QVERIFY(deskB.started());
    QCOMPARE(deskB.bids().size(), 4);
    QCOMPARE(deskB.bids().first().hpCode, 4);
    QCOMPARE(deskB.latestPrice(), 18.0);
    QVERIFY2(deskB.nextPriceText().toDouble() > 18.0, qPrintable(deskB.nextPriceText()));
    QCOMPARE(deskB.priceText(), deskB.nextPriceText());

    deskB.setPaddleText(QStringLiteral("5"));
    deskB.setPriceText(QStringLiteral("11"));
    QCOMPARE(deskB.recordBid(people()), DeskState::msgPriceTooLow(18));
    deskB.setPriceText(QStringLiteral("18"));
    QCOMPARE(deskB.recordBid(people()), DeskState::msgPriceTooLow(18));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")), 4);
    QCOMPARE(deskB.finishDeal(4), QString());
    auto r = m_dm.select(QStringLiteral("SELECT HpCode, Total FROM TSaleSuccess WHERE ResID = ?"), {resId});
    QVERIFY(r && r->next());
    QCOMPARE(r->value(0).toInt(), 4);
    QCOMPARE(r->value(1).toDouble(), 18.0);
}

// The store checks the price against the bids stored, in the bid's own
// transaction: a desk whose list is behind is refused and reads it anew.
void TestDbLotLock::storeRefusesAPriceNotAboveTheStoredLatest()
{
    const int resId = lot(1);
    DeskState here(m_dm);
    DeskState behind(m_dm);
    DeskState synced(m_dm);
    for (DeskState *d : {&here, &behind, &synced}) {
        d->setDesk(kDeskA); // one desk, two views of the lot
        QCOMPARE(d->chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
        QCOMPARE(d->startLot(people()), QString());
    }
    here.setPaddleText(QStringLiteral("1"));
    here.setPriceText(QStringLiteral("150"));
    QCOMPARE(here.recordBid(people()), QString());
    behind.setPaddleText(QStringLiteral("2"));
    behind.setPriceText(QStringLiteral("120"));
    QCOMPARE(behind.recordBid(people()), DeskState::msgPriceTooLow(150));
    QCOMPARE(behind.bids().size(), 1);
    QCOMPARE(behind.latestPrice(), 150.0);
    QCOMPARE(behind.priceText(), QStringLiteral("120")); // the typed price stays
    QVERIFY(behind.nextPriceText().toDouble() > 150.0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")), 1);
    // "最新价格同步" reads the stored bids too.
    QVERIFY(synced.bids().isEmpty());
    QCOMPARE(synced.syncLatest(), QString());
    QCOMPARE(synced.latestPrice(), 150.0);
    QCOMPARE(synced.nextPriceText(), behind.nextPriceText());

    // Straight to the store: equal is refused too, and says the list is behind.
    BidStore::NewBid nb;
    nb.pubId = m_pub;
    nb.hpCode = 2;
    nb.deskPrice = 150;
    nb.desk = kDeskA;
    const BidStore::BidOutcome out = BidStore::recordBid(m_dm, *BidStore::lot(m_dm, resId), nb);
    QCOMPARE(out.message, BidStore::priceTooLowText(150));
    QVERIFY(out.listBehind);
}

// Deleting, editing, re-numbering and clearing bids need the lot run by the
// desk asking, and live; the start price stays while another desk runs it.
void TestDbLotLock::correctionsNeedTheLotRunHere()
{
    OtherConnection other(m_db.config(), QStringLiteral("deskA"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    DeskState deskA(m_dm);
    deskA.setDesk(kDeskA);
    QCOMPARE(deskA.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    QCOMPARE(deskA.startLot(people()), QString());
    for (const auto &[hp, price] : QList<QPair<int, QString>>{{1, QStringLiteral("110")}, {2, QStringLiteral("120")}}) {
        deskA.setPaddleText(QString::number(hp));
        deskA.setPriceText(price);
        QCOMPARE(deskA.recordBid(people()), QString());
    }
    const SaleLot saleLot = *BidStore::lot(m_dm, resId);
    const Bid newest = deskA.bids().first();
    const Bid older = deskA.bids().at(1);
    const auto stored = [&] {
        return count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")) * 1000
               + count(QStringLiteral("SELECT HPCode FROM TSaleDetailed WHERE ID = ?"), {newest.id});
    };
    const int before = stored();

    // Desk B, which does not run the lot, changes nothing.
    QVERIFY(BidStore::deleteBid(m_dm, saleLot, newest, kDeskB).contains(kDeskA.name));
    QVERIFY(BidStore::editBid(m_dm, saleLot, newest, 1, 130, 130, kDeskB).contains(kDeskA.name));
    QVERIFY(BidStore::changeBidPaddle(m_dm, saleLot, newest, 1, kDeskB).contains(kDeskA.name));
    QVERIFY(BidStore::clearBids(m_dm, saleLot, m_pub, kDeskB).contains(kDeskA.name));
    QVERIFY(BidStore::changeStartPrice(m_dm, saleLot, 50, kDeskB).contains(kDeskA.name));
    QCOMPARE(stored(), before);
    QCOMPARE(count(QStringLiteral("SELECT MoneyStart FROM TRes WHERE ID = ?"), {resId}), 100);
    // A holder gone quiet keeps the lot until another desk starts it.
    ageLock(resId, LotLock::TimeoutSeconds + 5);
    QVERIFY(!BidStore::deleteBid(m_dm, saleLot, newest, kDeskB).isEmpty());
    QCOMPARE(stored(), before);

    // Desk A may correct only the newest bid.
    QCOMPARE(BidStore::deleteBid(m_dm, saleLot, older, kDeskA), BidStore::notNewestText());
    QCOMPARE(BidStore::changeBidPaddle(m_dm, saleLot, newest, 1, kDeskA), QString());

    // A lot closed is no longer corrected, by anyone.
    QCOMPARE(deskA.finishDeal(1), QString());
    QCOMPARE(BidStore::deleteBid(m_dm, saleLot, newest, kDeskA), BidStore::lotGoneText());
    QCOMPARE(BidStore::clearBids(m_dm, saleLot, m_pub, kDeskA), BidStore::lotGoneText());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TSaleDetailed")), 2);
}

void TestDbLotLock::upgradeAddsTheLockTable()
{
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TLotLock")));
    QSqlDatabase db = m_dm.database();
    QString error;
    QVERIFY2(Schema::upgrade(db, &error), qPrintable(error));
    QCOMPARE(int(LotLock::take(db, lot(1), kDeskA).result), int(LotLock::Take::Taken));
}

void TestDbLotLock::eachInstallationIsADeskOfItsOwn()
{
    // Two installations on one computer under one user, as two copies of
    // one disk image would be: the same name, two desks.
    QTemporaryDir first, second;
    LotLock::setDeskName(QString());
    const QString defaultName = LotLock::thisDesk().name;
    AppPaths::setExePath(first.path());
    const LotLock::Desk a = LotLock::thisDesk();
    AppPaths::setExePath(second.path());
    const LotLock::Desk b = LotLock::thisDesk();
    QCOMPARE(a.name, defaultName);
    QCOMPARE(b.name, a.name);
    QVERIFY(a.token != b.token);
    QVERIFY(a.token.endsWith(a.name));

    // Each keeps its identity beside the program and finds it again at the
    // next start.
    IniFile ini;
    QVERIFY(ini.load(first.path() + QStringLiteral("/Quillon.ini")));
    const QString kept = ini.value(QStringLiteral("Desk"), QStringLiteral("Id"));
    QVERIFY(!kept.isEmpty());
    QVERIFY(a.token.startsWith(kept));
    AppPaths::setExePath(first.path());
    QCOMPARE(LotLock::thisDesk().token, a.token);
    const QByteArray machine = QSysInfo::machineUniqueId();
    QCOMPARE(LocalSettings::deskIdOf(first.path(), machine), kept);
    QCOMPARE(LocalSettings::deskIdOf(first.path(), machine), kept);

    // Other settings of the file stay as they were.
    ini.setValue(QStringLiteral("Maker"), QStringLiteral("WebSite"), QStringLiteral("https://example.cn/"));
    QVERIFY(ini.save(first.path() + QStringLiteral("/Quillon.ini")));
    QCOMPARE(LocalSettings::deskIdOf(first.path(), machine), kept);

    // The readable name stays the desk's own choice.
    LotLock::setDeskName(QStringLiteral("拍卖台A"));
    QCOMPARE(LotLock::thisDesk().name, QStringLiteral("拍卖台A"));
    QVERIFY(LotLock::thisDesk().token.startsWith(kept));
}

void TestDbLotLock::copiedOrUnwritableInstallationsKeepApart()
{
    QTemporaryDir original, copy;
    const QByteArray machine("0123456789abcdef0123456789abcdef");
    const QString id = LocalSettings::deskIdOf(original.path(), machine);
    QVERIFY(!id.isEmpty());
    // The whole folder copied elsewhere (Quillon.ini with it) makes its own.
    const auto settingsIn = [](const QTemporaryDir &d) { return d.path() + QStringLiteral("/Quillon.ini"); };
    QVERIFY(QFile::copy(settingsIn(original), settingsIn(copy)));
    const QString copied = LocalSettings::deskIdOf(copy.path(), machine);
    QVERIFY(copied != id);
    QCOMPARE(LocalSettings::deskIdOf(copy.path(), machine), copied);
    // The same folder started on another computer (a disk image) too.
    QTemporaryDir image;
    QVERIFY(QFile::copy(settingsIn(original), settingsIn(image)));
    const QString elsewhere = LocalSettings::deskIdOf(image.path(), QByteArray("fedcba9876543210fedcba9876543210"));
    QVERIFY(elsewhere != id && elsewhere != copied);
    QCOMPARE(LocalSettings::deskIdOf(original.path(), machine), id);

    // A folder whose settings cannot be written: stable, and apart from
    // another such folder and another computer.
    QTemporaryDir lockedA, lockedB;
    for (const QTemporaryDir *d : {&lockedA, &lockedB})
        QVERIFY(QDir(d->path()).mkdir(QStringLiteral("Quillon.ini")));
    const QString fixedA = LocalSettings::deskIdOf(lockedA.path(), machine);
    QVERIFY(!fixedA.isEmpty());
    QCOMPARE(LocalSettings::deskIdOf(lockedA.path(), machine), fixedA);
    QVERIFY(LocalSettings::deskIdOf(lockedB.path(), machine) != fixedA);
    QVERIFY(LocalSettings::deskIdOf(lockedA.path(), QByteArray("other")) != fixedA);
}

void TestDbLotLock::sameNameFromTwoInstallationsDoesNotShareALot()
{
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    QTemporaryDir first, second;
    LotLock::setDeskName(QStringLiteral("拍卖台"));
    AppPaths::setExePath(first.path());
    const LotLock::Desk a = LotLock::thisDesk();
    AppPaths::setExePath(second.path());
    const LotLock::Desk b = LotLock::thisDesk();
    QCOMPARE(a.name, b.name);

    QCOMPARE(int(LotLock::take(m_dm.database(), resId, a).result), int(LotLock::Take::Taken));
    const LotLock::TakeOutcome refused = LotLock::take(other.db(), resId, b);
    QCOMPARE(int(refused.result), int(LotLock::Take::HeldByOther));
    QCOMPARE(refused.holder.desk, QStringLiteral("拍卖台"));
    QCOMPARE(int(LotLock::beat(other.db(), resId, b)), int(LotLock::Beat::TakenByOther));
    bool failed = true;
    QVERIFY(LotLock::heldByOther(other.db(), resId, b, &failed));
    QVERIFY(!failed);

    // The first desk started again in its own folder carries on with it.
    AppPaths::setExePath(first.path());
    QCOMPARE(int(LotLock::take(other.db(), resId, LotLock::thisDesk()).result), int(LotLock::Take::Taken));
    QCOMPARE(int(LotLock::beat(m_dm.database(), resId, a)), int(LotLock::Beat::Held));
}

void TestDbLotLock::outageKeepsTheLotAndTheBeatRenewsIt()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no server to lose");
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    DeskState desk(m_dm);
    desk.setDesk(kDeskA);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    QCOMPARE(desk.startLot(people()), QString());

    // A blip: the beat opens the connection again and renews the lot.
    QVERIFY(dropSession(m_dm, other));
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Held));
    QVERIFY(m_dm.isOpen());

    // The server stays away (the next try is not due yet): the beat says
    // so and the lot stays live here, still held against other desks.
    m_dm.setReconnectPauseMs(3600 * 1000);
    QVERIFY(dropSession(m_dm, other));
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Unreachable));
    QVERIFY(desk.started());
    QVERIFY(m_dm.connectionLost());
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Unreachable));
    QCOMPARE(int(LotLock::take(other.db(), resId, kDeskB).result), int(LotLock::Take::HeldByOther));

    // Back: the beat renews the lot.
    QSqlQuery age(other.db());
    QVERIFY(age.exec(QStringLiteral("UPDATE TLotLock SET Beat = Beat - 20")));
    m_dm.setReconnectPauseMs(0);
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Held));
    QVERIFY(desk.started());
    QVERIFY(LotLock::isLive(other.db(), resId, 10));

    // Taken over for real while this desk was cut off: the first beat that
    // gets through says so.
    m_dm.setReconnectPauseMs(3600 * 1000);
    QVERIFY(dropSession(m_dm, other));
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::Unreachable));
    QVERIFY(LotLock::forceTake(other.db(), resId, kDeskB));
    m_dm.setReconnectPauseMs(0);
    QCOMPARE(int(desk.beatLock()), int(LotLock::Beat::TakenByOther));
    QVERIFY(!desk.started());
}

void TestDbLotLock::bidAcrossAnOutageIsStoredOnce()
{
    if (!m_dm.isPostgres())
        QSKIP("SQLite has no server to lose");
    OtherConnection other(m_db.config(), QStringLiteral("deskB"));
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const int resId = lot(1);
    DeskState desk(m_dm);
    desk.setDesk(kDeskA);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    QCOMPARE(desk.startLot(people()), QString());
    const QString rows = QStringLiteral("SELECT count(*) FROM TSaleDetailed WHERE ResID = ?");

    // A blip before Enter: the connection opens again and the bid goes in.
    QVERIFY(dropSession(m_dm, other));
    desk.setPaddleText(QStringLiteral("1"));
    desk.setPriceText(QStringLiteral("110"));
    QCOMPARE(desk.recordBid(people()), QString());
    QCOMPARE(count(rows, {resId}), 1);

    // The server is still away at Enter: the desk says so, not "存储发生错误！",
    // keeps the typed price and stores nothing.
    m_dm.setReconnectPauseMs(3600 * 1000);
    QVERIFY(dropSession(m_dm, other));
    desk.setPaddleText(QStringLiteral("2"));
    desk.setPriceText(QStringLiteral("120"));
    QCOMPARE(desk.recordBid(people()), BidStore::bidNotStoredOutageText());
    QCOMPARE(desk.priceText(), QStringLiteral("120"));
    QVERIFY(desk.started());
    QCOMPARE(desk.recordBid(people()), BidStore::bidNotStoredOutageText());

    // Back: the next Enter stores it, once.
    m_dm.setReconnectPauseMs(0);
    QCOMPARE(desk.recordBid(people()), QString());
    QCOMPARE(count(rows, {resId}), 2);
    QVERIFY(desk.priceText().isEmpty());
    QCOMPARE(desk.latestPrice(), 120.0);

    // The answer to a commit was lost (the row is in, the desk was told
    // the server went away): the same bid offered again is not written twice.
    desk.setPaddleText(QStringLiteral("1"));
    desk.setPriceText(QStringLiteral("130"));
    QSqlQuery committed(other.db());
    QVERIFY(committed.prepare(QStringLiteral(
        "INSERT INTO TSaleDetailed (PubID, ResID, PMSort, OcrOrder, JPTimes, HPCode, DvpID, Price, Total)"
        " VALUES (?, ?, 1, 3, 2, 1, -1, 130, 130)")));
    committed.addBindValue(m_pub);
    committed.addBindValue(resId);
    QVERIFY2(committed.exec(), qPrintable(committed.lastError().text()));
    m_dm.setReconnectPauseMs(3600 * 1000);
    QVERIFY(dropSession(m_dm, other));
    QCOMPARE(desk.recordBid(people()), BidStore::bidNotStoredOutageText());
    m_dm.setReconnectPauseMs(0);
    QCOMPARE(desk.recordBid(people()), QString());
    QCOMPARE(count(rows, {resId}), 3);
    QCOMPARE(desk.bids().size(), 3);
    QCOMPARE(desk.latestPrice(), 130.0);
    QVERIFY(desk.priceText().isEmpty());
    // A higher bid after it goes in as usual.
    desk.setPaddleText(QStringLiteral("2"));
    desk.setPriceText(QStringLiteral("140"));
    QCOMPARE(desk.recordBid(people()), QString());
    QCOMPARE(count(rows, {resId}), 4);
}

QTEST_GUILESS_MAIN(TestDbLotLock)
#include "tst_db_lotlock.moc"
