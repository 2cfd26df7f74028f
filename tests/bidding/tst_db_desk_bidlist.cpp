// After a bid the desk's list holds exactly what the database holds, in the
// database's order, also when another desk changed the lot's bids meanwhile;
// on both engines.
#include "TestDb.h"

#include "app/SysParams.h"
#include "bidding/BidStore.h"
#include "bidding/DeskState.h"

#include <QtTest>

class TestDbDeskBidList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listAfterEachBidIsTheStoredList();

private:
    QString bid(DeskState &desk, int hp, double price);
    void compareWithStored(const DeskState &desk);

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
    int m_lot = -1;
};

namespace {
const DeskPeople kPeople{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("公证处"),
                         QStringLiteral("一号厅")};
}

void TestDbDeskBidList::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    Para() = SysParams{};
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")}});
    for (int hp : {1, 2}) {
        const int buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲%1").arg(hp)}});
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
        m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                      {QStringLiteral("DvpID"), buyer},
                                                      {QStringLiteral("HPCode"), hp},
                                                      {QStringLiteral("AllPP"), 1}});
    }
    // A unit-price lot of quantity 3, so that totals are not the typed prices.
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), 1},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                 {QStringLiteral("PriceStyle"), 1},
                                                 {QStringLiteral("Qty"), 3},
                                                 {QStringLiteral("MoneyStart"), 1},
                                                 {QStringLiteral("MoneyStep"), 1},
                                                 {QStringLiteral("SaleStu"), 0}});
}

void TestDbDeskBidList::cleanup()
{
    Para() = SysParams{};
    m_db.tearDown();
}

QString TestDbDeskBidList::bid(DeskState &desk, int hp, double price)
{
    desk.setPaddleText(QString::number(hp));
    desk.setPriceText(QString::number(price, 'f', 4));
    return desk.recordBid(kPeople);
}

void TestDbDeskBidList::compareWithStored(const DeskState &desk)
{
    const std::optional<QVector<Bid>> stored = BidStore::bidsOf(m_dm, m_pub, m_lot);
    QVERIFY(stored);
    QCOMPARE(desk.bids().size(), stored->size());
    for (qsizetype i = 0; i < stored->size(); ++i) {
        const Bid &a = desk.bids().at(i);
        const Bid &b = stored->at(i);
        QCOMPARE(a.id, b.id);
        QCOMPARE(a.ocrOrder, b.ocrOrder);
        QCOMPARE(a.hpCode, b.hpCode);
        QCOMPARE(a.jpTimes, b.jpTimes);
        QCOMPARE(a.total, b.total);
        QCOMPARE(a.ocrTime, b.ocrTime);
    }
}

void TestDbDeskBidList::listAfterEachBidIsTheStoredList()
{
    DeskState here(m_dm);
    DeskState there(m_dm);
    for (DeskState *d : {&here, &there}) {
        QCOMPARE(d->chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
        QCOMPARE(d->startLot(kPeople), QString());
    }
    // This desk alone: the list grows bid by bid.
    double price = 1.1111;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bid(here, 1 + i % 2, price += 1), QString());
        compareWithStored(here);
    }
    // The other desk, whose list is four bids behind, bids next: its list
    // shows all five, and so does this desk's after its next bid.
    QCOMPARE(bid(there, 2, price += 1), QString());
    compareWithStored(there);
    QCOMPARE(bid(here, 1, price += 1), QString());
    compareWithStored(here);
    QCOMPARE(here.bids().size(), 6);
    QCOMPARE(here.bids().at(1).id, there.bids().first().id);

    // The newest bid deleted elsewhere: the count no longer matches this
    // desk's list, which is read anew rather than keeping the deleted bid.
    QCOMPARE(BidStore::deleteBid(m_dm, *there.currentLot(), here.bids().first(), there.desk()), QString());
    QCOMPARE(bid(here, 2, price += 1), QString());
    compareWithStored(here);
    QCOMPARE(here.bids().size(), 6);
}

QTEST_GUILESS_MAIN(TestDbDeskBidList)
#include "tst_db_desk_bidlist.moc"
