#include "display/web/AuctioneerBoard.h"

#include "app/Money.h"
#include "app/TDM.h"
#include "bidding/BidStore.h"
#include "bidding/DeskNext.h"
#include "bidding/LotLock.h"
#include "catalogue/LotCodes.h"
#include "display/DisplayEvents.h"
#include "display/DisplayFeed.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace AuctioneerBoard {
namespace {

QString unitText(int moneyUnit)
{
    return moneyUnit == 0 ? QStringLiteral("万元") : QStringLiteral("元");
}

bool finished(const SaleLot &l)
{
    return l.saleStu != LotCodes::Waiting;
}

// A price in the lot's desk unit as the board shows money: whole yuan with
// separators (the fen when there are any), 万元 with four decimals.
QString deskMoney(double desk, int moneyUnit)
{
    if (moneyUnit != Money::Yuan)
        return Money::f4(desk);
    return Money::toUnits(desk, 2) % 100 == 0 ? Money::grouped(desk) : Money::groupedFixed(desk, 2);
}

// The next price: before the first bid the start price is asked; after it
// the desk's own "下一价位" when the desk of this program runs the lot, else
// what a desk proposes on taking the lot up with its starting rule.
double nextPrice(const SaleLot &lot, const QVector<Bid> &bids)
{
    if (bids.isEmpty())
        return Money::toDesk(lot.moneyStart, lot.moneyUnit);
    const DisplayFeed &feed = DisplayFeed::instance();
    if (feed.deskNextLot() == lot.id)
        return feed.deskNextPrice();
    return DeskNext::afterLatest(DeskNext::latestOf(lot, bids.first()), DeskNext::startingRule(lot));
}

} // namespace

QJsonObject build(TDM &dm, int lotId, const QDateTime &now)
{
    QJsonObject board;
    board.insert(QStringLiteral("lot"), QJsonValue::Null);
    if (lotId <= 0)
        return board;
    const std::optional<SaleLot> lot = BidStore::lot(dm, lotId);
    if (!lot)
        return board;

    const int u = lot->moneyUnit;
    QJsonObject lotObj{{QStringLiteral("sort"), lot->pmSort},
                       {QStringLiteral("code"), lot->resCode},
                       {QStringLiteral("name"), lot->resName},
                       {QStringLiteral("start"), DisplayEvents::money(lot->moneyStart, u)},
                       {QStringLiteral("step"), DisplayEvents::money(lot->moneyStep, u)},
                       {QStringLiteral("unit"), unitText(u)},
                       {QStringLiteral("state"), lot->saleStu == LotCodes::Waiting && LotLock::isLive(dm.database(), lot->id)
                                                     ? QStringLiteral("竞价中")
                                                     : LotCodes::saleStateCaptions().value(lot->saleStu)}};
    board.insert(QStringLiteral("lot"), lotObj);

    if (auto q = dm.select(QStringLiteral("select PubCode, PMHName from TPubMain where ID=?"), {lot->pubId});
        q && q->next()) {
        board.insert(QStringLiteral("pubCode"), q->value(0).toString());
        board.insert(QStringLiteral("pubTitle"), q->value(1).toString());
    }

    // The bids, newest first: the asking price is the newest bid as the desk
    // took it (the total, or the unit price for a lot bid by unit price);
    // before any bid the start price is asked.
    const QVector<Bid> bids = BidStore::bidsOf(dm, lot->pubId, lot->id).value_or(QVector<Bid>{});
    QJsonArray history;
    for (int i = 0; i < bids.size() && i < maxBids; ++i) {
        const Bid &b = bids.at(i);
        history.append(QJsonObject{{QStringLiteral("paddle"), b.hpCode},
                                   {QStringLiteral("price"), DisplayEvents::money(b.price, u)},
                                   {QStringLiteral("total"), DisplayEvents::money(b.total, u)},
                                   {QStringLiteral("time"), b.ocrTime.toString(QStringLiteral("HH:mm:ss"))}});
    }
    board.insert(QStringLiteral("bids"), history);
    board.insert(QStringLiteral("bidCount"), int(bids.size()));
    if (bids.isEmpty()) {
        board.insert(QStringLiteral("asking"), DisplayEvents::money(lot->moneyStart, u));
        board.insert(QStringLiteral("lastPaddle"), QJsonValue::Null);
    } else {
        const Bid &newest = bids.first();
        board.insert(QStringLiteral("asking"), deskMoney(DeskNext::latestOf(*lot, newest), u));
        board.insert(QStringLiteral("lastPaddle"), newest.hpCode);
    }
    // A lot sold, passed or withdrawn asks for nothing more.
    if (finished(*lot))
        board.insert(QStringLiteral("next"), QJsonValue::Null);
    else
        board.insert(QStringLiteral("next"), deskMoney(nextPrice(*lot, bids), u));

    // The sale: the lots after this one still waiting, and how far it is.
    QVector<SaleLot> lots = BidStore::lotsOf(dm, lot->pubId).value_or(QVector<SaleLot>{});
    std::stable_sort(lots.begin(), lots.end(), [](const SaleLot &a, const SaleLot &b) { return a.pmSort < b.pmSort; });
    QJsonArray upcoming;
    int done = 0;
    for (const SaleLot &l : lots) {
        if (finished(l))
            ++done;
        else if (l.pmSort > lot->pmSort && l.id != lot->id && upcoming.size() < upcomingLots)
            upcoming.append(QJsonObject{{QStringLiteral("sort"), l.pmSort},
                                        {QStringLiteral("code"), l.resCode},
                                        {QStringLiteral("name"), l.resName},
                                        {QStringLiteral("start"), DisplayEvents::money(l.moneyStart, l.moneyUnit)},
                                        {QStringLiteral("unit"), unitText(l.moneyUnit)}});
    }
    board.insert(QStringLiteral("upcoming"), upcoming);
    const int total = int(lots.size());
    board.insert(QStringLiteral("progress"),
                 QJsonObject{{QStringLiteral("done"), done}, {QStringLiteral("total"), total}});

    // The estimate: the results of this sale so far set the pace.
    QString finish;
    if (auto q = dm.select(QStringLiteral("select count(*), min(OcrTime), max(OcrTime) from TSaleSuccess where PubID=?"),
                           {lot->pubId});
        q && q->next()) {
        const int results = q->value(0).toInt();
        const QDateTime first = q->value(1).toDateTime();
        const QDateTime last = q->value(2).toDateTime();
        const int left = total - done;
        if (results >= 2 && first.isValid() && last.isValid() && left > 0) {
            const qint64 perLot = first.msecsTo(last) / (results - 1);
            finish = now.addMSecs(perLot * left).toString(QStringLiteral("HH:mm"));
        } else if (left == 0 && total > 0) {
            finish = now.toString(QStringLiteral("HH:mm"));
        }
    }
    board.insert(QStringLiteral("estimatedFinish"), finish);
    return board;
}

} // namespace AuctioneerBoard
