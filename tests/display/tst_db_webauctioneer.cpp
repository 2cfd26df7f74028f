// The auctioneer's board against the desk: its next price is the desk's own
// "下一价位" under every increment rule (2580, a fixed increment, a ladder,
// 万元 and yuan lots, unit and total prices), worked out by the desk's rules
// when no desk of this program runs the lot, and its state reads "竞价中"
// while a desk holds the lot.
#include "TestDb.h"

#include "app/Money.h"
#include "app/SysParams.h"
#include "bidding/DeskNext.h"
#include "bidding/DeskState.h"
#include "bidding/LadderStore.h"
#include "bidding/LotLock.h"
#include "display/DisplayFeed.h"
#include "display/web/AuctioneerBoard.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

namespace {

struct Lot
{
    int moneyUnit = Money::Yuan;
    int priceStyle = 0;
    double qty = 1;
    double start = 1.5; // 万元
    double step = 0.1;  // 万元
};

// A ladder bracket: [min, max) in whole 万元, style, step.
struct Bracket
{
    int minMoney;
    int maxMoney;
    int style;
    int step;
};

} // namespace

Q_DECLARE_METATYPE(Lot)
Q_DECLARE_METATYPE(QList<Bracket>)

class TestDbWebAuctioneer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nextIsTheDesks_data();
    void nextIsTheDesks();
    void withoutTheDeskItsRulesDecide();
    void liveWhileADeskHoldsTheLot_data();
    void liveWhileADeskHoldsTheLot();

private:
    int addLot(const Lot &lot, int saleStu = 0, int sort = 1);
    QJsonObject board(int lotId);
    // The desk's next price as the bidding page hands it to the board.
    static void offer(const DeskState &desk);

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
};

int TestDbWebAuctioneer::addLot(const Lot &lot, int saleStu, int sort)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), sort},
                                                {QStringLiteral("ResCode"), QStringLiteral("A%1").arg(sort)},
                                                {QStringLiteral("ResName"), QStringLiteral("铜镜")},
                                                {QStringLiteral("PriceStyle"), lot.priceStyle},
                                                {QStringLiteral("Qty"), lot.qty},
                                                {QStringLiteral("MoneyStart"), lot.start},
                                                {QStringLiteral("MoneyStep"), lot.step},
                                                {QStringLiteral("MoneyUnit"), lot.moneyUnit},
                                                {QStringLiteral("SaleStu"), saleStu}});
}

QJsonObject TestDbWebAuctioneer::board(int lotId)
{
    return AuctioneerBoard::build(m_dm, lotId, QDateTime::currentDateTime());
}

void TestDbWebAuctioneer::offer(const DeskState &desk)
{
    const std::optional<DeskNext::Offer> o = DeskNext::offered(desk);
    DisplayFeed::instance().setDeskNext(o ? o->lotId : -1, o ? o->price : 0);
}

void TestDbWebAuctioneer::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    Para() = SysParams{};
    DisplayFeed::instance().setDeskNext(-1, 0);
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("冬季拍卖会")}});
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
    m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                  {QStringLiteral("HPCode"), 8},
                                                  {QStringLiteral("AllPP"), 1}});
}

void TestDbWebAuctioneer::cleanup()
{
    DisplayFeed::instance().setDeskNext(-1, 0);
    m_db.tearDown();
}

void TestDbWebAuctioneer::nextIsTheDesks_data()
{
    QTest::addColumn<Lot>("lot");
    QTest::addColumn<bool>("use2580");
    QTest::addColumn<QString>("increment"); // empty: as the lot's step fills it
    QTest::addColumn<QList<Bracket>>("ladder");
    QTest::addColumn<QList<double>>("bids"); // desk unit
    QTest::addColumn<QString>("asking");
    QTest::addColumn<QString>("next");

    const Lot yuan;
    QTest::newRow("2580, yuan") << yuan << true << QString() << QList<Bracket>{} << QList<double>{15000, 16000}
                                << QStringLiteral("16,000") << QStringLiteral("18,000");
    // The desk keeps the unit it set from the start price; a price typed far
    // above it does not move the digit the rule changes.
    QTest::newRow("2580 after a jump") << yuan << true << QString() << QList<Bracket>{}
                                       << QList<double>{15000, 152000} << QStringLiteral("152,000")
                                       << QStringLiteral("155,000");
    QTest::newRow("fixed increment typed on the desk") << yuan << false << QStringLiteral("300") << QList<Bracket>{}
                                                       << QList<double>{15000, 15300} << QStringLiteral("15,300")
                                                       << QStringLiteral("15,600");
    QTest::newRow("fixed increment with fen") << yuan << false << QStringLiteral("0.5") << QList<Bracket>{}
                                              << QList<double>{15000} << QStringLiteral("15,000")
                                              << QStringLiteral("15,000.50");
    const QList<Bracket> ladder{{0, 2, Increment::kStyleFixed, 500},
                                {2, Increment::kNoUpperBound, Increment::kStyle2580, 0}};
    QTest::newRow("ladder, fixed bracket") << yuan << true << QString() << ladder << QList<double>{15000, 15500}
                                           << QStringLiteral("15,500") << QStringLiteral("16,000");
    QTest::newRow("ladder, 2580 bracket") << yuan << true << QString() << ladder
                                          << QList<double>{15000, 19500, 20000} << QStringLiteral("20,000")
                                          << QStringLiteral("22,000");
    const Lot wan{Money::Wan, 0, 1, 52, 1};
    QTest::newRow("2580, 万元") << wan << true << QString() << QList<Bracket>{} << QList<double>{52, 55}
                               << QStringLiteral("55.0000") << QStringLiteral("58.0000");
    // Ten units bid as a total: the desk asks the total, not the unit price.
    const Lot total{Money::Wan, 0, 10, 20, 1};
    QTest::newRow("total of ten units") << total << false << QString() << QList<Bracket>{} << QList<double>{20, 21}
                                        << QStringLiteral("21.0000") << QStringLiteral("22.0000");
    const Lot unitPrice{Money::Wan, 1, 10, 2, 0.5};
    QTest::newRow("unit price") << unitPrice << false << QString() << QList<Bracket>{} << QList<double>{2, 2.5}
                                << QStringLiteral("2.5000") << QStringLiteral("3.0000");
}

void TestDbWebAuctioneer::nextIsTheDesks()
{
    QFETCH(Lot, lot);
    QFETCH(bool, use2580);
    QFETCH(QString, increment);
    QFETCH(QList<Bracket>, ladder);
    QFETCH(QList<double>, bids);
    QFETCH(QString, asking);
    QFETCH(QString, next);

    if (!ladder.isEmpty()) {
        const int t = LadderStore::addTemplate(m_dm, QStringLiteral("阶梯"));
        QVERIFY(t > 0);
        for (const Bracket &b : ladder) {
            LadderStore::Bracket row;
            row.mainId = t;
            row.minMoney = b.minMoney;
            row.maxMoney = b.maxMoney;
            row.style = b.style;
            row.step = b.step;
            QVERIFY(LadderStore::saveBracket(m_dm, row).ok());
        }
    }
    const int lotId = addLot(lot);
    DeskState desk(m_dm);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    if (!ladder.isEmpty())
        desk.chooseLadder(1);
    desk.setUse2580(use2580);
    if (!increment.isEmpty())
        desk.setIncrementText(increment);
    QCOMPARE(desk.startLot({}), QString());

    // Before the first bid the start price is asked.
    offer(desk);
    QCOMPARE(board(lotId).value(QStringLiteral("next")).toString(),
             board(lotId).value(QStringLiteral("asking")).toString());

    for (double price : bids) {
        desk.setPaddleText(QStringLiteral("8"));
        desk.setPriceText(Money::deskText(price, lot.moneyUnit));
        QCOMPARE(desk.recordBid({}), QString());
    }
    offer(desk);
    const QJsonObject b = board(lotId);
    QCOMPARE(b.value(QStringLiteral("asking")).toString(), asking);
    QCOMPARE(b.value(QStringLiteral("next")).toString(), next);
    QCOMPARE(Money::parseAmount(next), Money::parseAmount(desk.nextPriceText()));

    // The deal ends the desk's run: its figure is no longer offered.
    QCOMPARE(desk.finishDeal(8), QString());
    offer(desk);
    QCOMPARE(DisplayFeed::instance().deskNextLot(), -1);
}

void TestDbWebAuctioneer::withoutTheDeskItsRulesDecide()
{
    const int lotId = addLot(Lot{});
    const int other = addLot(Lot{}, 0, 2);
    {
        DeskState desk(m_dm);
        QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
        QCOMPARE(desk.currentLot()->id, lotId);
        QCOMPARE(desk.startLot({}), QString());
        for (const QString &price : {QStringLiteral("15000"), QStringLiteral("16000")}) {
            desk.setPaddleText(QStringLiteral("8"));
            desk.setPriceText(price);
            QCOMPARE(desk.recordBid({}), QString());
        }
        QCOMPARE(desk.nextPriceText(), QStringLiteral("18000.0000"));
    }
    // Another program's desk runs the lot, or none: the board proposes what a
    // desk taking the lot up would (2580 from the newest bid).
    QCOMPARE(board(lotId).value(QStringLiteral("next")).toString(), QStringLiteral("18,000"));
    // The desk here runs another lot: its figure is not this lot's.
    DisplayFeed::instance().setDeskNext(other, 99000);
    QCOMPARE(board(lotId).value(QStringLiteral("next")).toString(), QStringLiteral("18,000"));
    DisplayFeed::instance().setDeskNext(lotId, 16500);
    QCOMPARE(board(lotId).value(QStringLiteral("next")).toString(), QStringLiteral("16,500"));
}

void TestDbWebAuctioneer::liveWhileADeskHoldsTheLot_data()
{
    QTest::addColumn<int>("saleStu");
    QTest::addColumn<int>("beatAgo"); // seconds since the holder beat; -1 no holder
    QTest::addColumn<QString>("state");
    QTest::newRow("no desk holds it") << 0 << -1 << QStringLiteral("待交易");
    QTest::newRow("held") << 0 << 0 << QStringLiteral("竞价中");
    QTest::newRow("holder quiet, within the timeout")
        << 0 << LotLock::TimeoutSeconds - 5 << QStringLiteral("竞价中");
    QTest::newRow("holder quiet past the timeout") << 0 << LotLock::TimeoutSeconds + 5 << QStringLiteral("待交易");
    QTest::newRow("sold, row left behind") << 1 << 0 << QStringLiteral("已成交");
    QTest::newRow("withdrawn") << 3 << -1 << QStringLiteral("已撤消");
}

void TestDbWebAuctioneer::liveWhileADeskHoldsTheLot()
{
    QFETCH(int, saleStu);
    QFETCH(int, beatAgo);
    QFETCH(QString, state);
    const int lotId = addLot(Lot{}, saleStu);
    if (beatAgo >= 0) {
        const LotLock::Desk other{QStringLiteral("台2"), QStringLiteral("台2")};
        QCOMPARE(LotLock::take(m_dm.database(), lotId, other).result, LotLock::Take::Taken);
        QVERIFY(m_dm.exec(QStringLiteral("update TLotLock set Beat = Beat - ? where ResID=?"), {beatAgo, lotId}));
    }
    const QJsonObject b = board(lotId);
    QCOMPARE(b.value(QStringLiteral("lot")).toObject().value(QStringLiteral("state")).toString(), state);
    // Only a lot still for sale asks for a next price.
    QCOMPARE(b.value(QStringLiteral("next")).isNull(), saleStu != 0);
}

QTEST_MAIN(TestDbWebAuctioneer)
#include "tst_db_webauctioneer.moc"
