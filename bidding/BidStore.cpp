/*
 * Reads and writes one sale's lots, bids, deals and re-auctions through TDM, over the tables TRes
 * (lots), TSaleDetailed (bids), TSaleSuccess (closings), THP and TRegisterMain. Reads return
 * std::optional, where nullopt with *error set means the query failed. Changes return the text the
 * operator sees, or an empty string on success. Every change runs inside a DbTransaction and
 * checks again, inside that transaction, that the lot is still in the state the desk assumes: its
 * SaleStu value, who holds its LotLock, and which bid is newest. Corrections go through
 * changeWithAudit, so the change and its AuditTrail row commit together or not at all. Closing a
 * lot goes through finishSale, which retries finishOnce when the insert or the commit fails.
 */
#include "bidding/BidStore.h"

#include "app/AuditTrail.h"
#include "app/BillNumbers.h"
#include "app/Clock.h"
#include "app/Money.h"
#include "app/TDM.h"
#include "bidding/DeskNext.h"
#include "catalogue/LotCodes.h"
#include "registration/PaddleStore.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace BidStore {
namespace {

// The order of these columns is the order lotFrom reads them by index, 0 to 17, so a column added
// here must also be read there at the same position.
const char *const kLotColumns = "ID, PubID, PMSort, ResCode, ResName, ResType, PriceStyle, Qty, Unit, MoneyStart,"
                                " MoneyStep, MoneyUnit, MoneyLimit, ServerCust, SaleStu, JJModelID, CJModelID,"
                                " LPModelID";

SaleLot lotFrom(const QSqlQuery &q)
{
    SaleLot l;
    l.id = q.value(0).toInt();
    l.pubId = q.value(1).toInt();
    l.pmSort = q.value(2).toInt();
    l.resCode = q.value(3).toString();
    l.resName = q.value(4).toString();
    l.resType = q.value(5).toInt();
    l.priceStyle = q.value(6).toInt();
    l.qty = q.value(7).toDouble();
    l.unit = q.value(8).toString();
    l.moneyStart = q.value(9).toDouble();
    l.moneyStep = q.value(10).toDouble();
    l.moneyUnit = q.value(11).toInt();
    l.moneyLimit = q.value(12).toDouble();
    l.serverCust = q.value(13).toDouble();
    l.saleStu = q.value(14).toInt();
    l.jjModelId = q.value(15).toInt();
    l.cjModelId = q.value(16).toInt();
    l.lpModelId = q.value(17).toInt();
    return l;
}

// Every row of a query through a reader; nullopt and *error on a failed query.
template<typename T, typename Read>
std::optional<QVector<T>> rowsOf(TDM &dm, const QString &sql, const QVariantList &params, QString *error, Read read)
{
    std::optional<QSqlQuery> q = dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    // A query that succeeds but returns no rows gives an empty vector, not nullopt, so callers can
    // tell "nothing there" from "query failed".
    QVector<T> out;
    while (q->next())
        out << read(*q);
    return out;
}

// The first column of the first row as a number; nullopt on a failed query.
std::optional<int> intOf(TDM &dm, const QString &sql, const QVariantList &params, QString *error, int none = 0)
{
    std::optional<QSqlQuery> q = dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    // No row, or a NULL first column, yields `none`, which is kept apart from a failed query. For
    // example, recordBid passes -1, so a deleted lot reads as -1, which never equals Waiting.
    if (!q->next() || q->value(0).isNull())
        return none;
    return q->value(0).toInt();
}

QString bidText(const Bid &b)
{
    // Used as the old and new values of audit rows, so a bid change is logged as paddle, total and
    // unit price.
    return QStringLiteral("号牌%1 总价%2万元 单价%3万元").arg(b.hpCode).arg(Money::f4(b.total), Money::f4(b.price));
}

QString stateCaption(int saleStu)
{
    const QStringList captions = LotCodes::saleStateCaptions();
    // A SaleStu value outside the caption list is shown as its number instead of being indexed out
    // of range.
    return saleStu >= 0 && saleStu < captions.size() ? captions.at(saleStu) : QString::number(saleStu);
}

// Column order matches the indices bidFrom reads, 0 to 9.
const char *const kBidColumns = "ID, OcrOrder, HPCode, DvpID, JPTimes, Price, Total, OcrTime, ZCR, JDR";

Bid bidFrom(const QSqlQuery &q)
{
    Bid b;
    b.id = q.value(0).toInt();
    b.ocrOrder = q.value(1).toInt();
    b.hpCode = q.value(2).toInt();
    b.dvpId = q.value(3).toInt();
    b.jpTimes = q.value(4).toInt();
    b.price = q.value(5).toDouble();
    b.total = q.value(6).toDouble();
    b.ocrTime = q.value(7).toDateTime();
    b.zcr = q.value(8).toString();
    b.jdr = q.value(9).toString();
    return b;
}

} // namespace

QString zeroQuantityText()
{
    return QStringLiteral("该拍品按总价竞价，但数量为0，无法计算单价，请先修改拍品的数量！");
}

QString storeErrorText(const QString &reason)
{
    return QStringLiteral("存储发生错误！") + QLatin1Char('\n') + reason;
}

QString bidNotStoredOutageText()
{
    return QStringLiteral("与数据库服务器的连接已中断，本次竞价未能确认存储。\n"
                          "程序正在自动重新连接；输入的价格已保留，请稍候再按确认（已存入的竞价不会重复记录）。");
}

// Empty when this desk may act on the lot; otherwise what the operator is
// told: the desk that holds it, or why that could not be looked up.
static QString lockRefusal(TDM &dm, int lotId, const LotLock::Desk &desk)
{
    bool failed = false;
    QString error;
    // heldByOther returns nullopt both when no other desk holds the lot and when the lookup
    // failed; `failed` tells the two cases apart.
    const std::optional<LotLock::Holder> other = LotLock::heldByOther(dm.database(), lotId, desk, &failed, &error);
    if (other)
        return LotLock::heldText(*other);
    return failed ? storeErrorText(error) : QString();
}

// Empty when this desk runs the lot: the lot's lock is this desk's. A
// correction of the bids or the start of a deal needs it, so a desk that
// never started the lot, or lost it to another desk, changes nothing.
static QString holdRefusal(TDM &dm, int lotId, const LotLock::Desk &desk)
{
    // The other-desk check runs first, so a lot taken by another desk names that desk rather than
    // giving the generic not-held text.
    if (const QString other = lockRefusal(dm, lotId, desk); !other.isEmpty())
        return other;
    QString error;
    const std::optional<LotLock::Holder> h = LotLock::holder(dm.database(), lotId, &error);
    // nullopt with an empty error means nobody holds the lot, which falls through to notHeldText
    // below, as does a lock held under another token.
    if (!h && !error.isEmpty())
        return storeErrorText(error);
    if (!h || h->token != desk.token)
        return notHeldText();
    return QString();
}

// Empty while the lot is waiting for sale; otherwise what the desk is told.
static QString notLiveRefusal(TDM &dm, int lotId)
{
    QString error;
    QVariant state;
    if (!dm.scalar(QStringLiteral("select SaleStu from TRes where ID=?"), {lotId}, &state, &error))
        return storeErrorText(error);
    // A NULL result (lot row gone) and any state other than Waiting are both reported as the lot
    // being gone.
    if (state.isNull() || state.toInt() != LotCodes::Waiting)
        return lotGoneText();
    return QString();
}

QString notHeldText()
{
    return QStringLiteral("本台没有主持该拍品（尚未启动或已被其他台接管），不能修改其竞价记录，请重新启动交易！");
}

QString priceTooLowText(double latest)
{
    return QStringLiteral("输入价格错误！本次交易上次拍卖价是 ") + Money::f2(latest) + QStringLiteral("！");
}

QString notNewestText()
{
    return QStringLiteral("该报价已不是本拍品的最新报价（可能由其他终端操作），请查看刷新后的交易明细！");
}

std::optional<Bid> newestBid(TDM &dm, int pubId, int lotId, QString *error)
{
    // Ties on OcrOrder are broken by the higher ID, so two bids with the same order number still
    // give one definite newest.
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select %1 from TSaleDetailed where PubID=? and ResID=? order by OcrOrder desc, ID desc limit 1")
            .arg(QLatin1String(kBidColumns)),
        {pubId, lotId}, error);
    if (!q)
        return std::nullopt;
    // The error is cleared once the query has run, so a caller can tell "no bid yet" (nullopt,
    // empty error) from a failed query (nullopt, error set). recordBid and newestRefusal both
    // depend on this.
    if (error)
        error->clear();
    if (!q->next())
        return std::nullopt;
    return bidFrom(*q);
}

QString lotGoneText()
{
    return QStringLiteral("该拍品已被删除或已结束交易（可能由其他终端操作），请重新选择公告！");
}

std::optional<QVector<SaleLot>> lotsOf(TDM &dm, int pubId, QString *error)
{
    return rowsOf<SaleLot>(
        dm, QStringLiteral("select %1 from TRes where PubID=? order by PMSort, ID").arg(QLatin1String(kLotColumns)),
        {pubId}, error, lotFrom);
}

std::optional<SaleLot> lot(TDM &dm, int lotId, QString *error)
{
    std::optional<QSqlQuery> q =
        dm.select(QStringLiteral("select %1 from TRes where ID=?").arg(QLatin1String(kLotColumns)), {lotId}, error);
    if (!q)
        return std::nullopt;
    // A missing lot follows the same convention: nullopt with the error cleared.
    if (!q->next()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    return lotFrom(*q);
}


std::optional<QVector<Bid>> bidsOf(TDM &dm, int pubId, int lotId, QString *error)
{
    return rowsOf<Bid>(dm,
                       QStringLiteral("select %1 from TSaleDetailed where PubID=? and ResID=? order by OcrOrder desc, ID desc")
                           .arg(QLatin1String(kBidColumns)),
                       {pubId, lotId}, error, bidFrom);
}

std::optional<Bid> bidById(TDM &dm, int bidId, QString *error)
{
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select %1 from TSaleDetailed where ID=?").arg(QLatin1String(kBidColumns)), {bidId}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    return bidFrom(*q);
}

std::optional<QList<int>> registeredPaddles(TDM &dm, int pubId, int lotId, QString *error)
{
    const PaddleStore::Query query = PaddleStore::RreadyHPList(pubId, lotId);
    std::optional<QSqlQuery> q = dm.select(query.sql, query.params, error);
    if (!q)
        return std::nullopt;
    QList<int> out;
    while (q->next()) {
        const int code = q->value(0).toInt();
        // Non-positive codes are dropped, and a paddle listed twice is kept once, at its first
        // position.
        if (code > 0 && !out.contains(code))
            out << code;
    }
    return out;
}

std::optional<QList<int>> allPaddles(TDM &dm, QString *error)
{
    std::optional<QSqlQuery> q = dm.select(QStringLiteral("select distinct HPCode from THP order by HPCode"), {}, error);
    if (!q)
        return std::nullopt;
    QList<int> out;
    while (q->next())
        out << q->value(0).toInt();
    return out;
}

QStringList history(TDM &dm, const QString &column)
{
    static const QStringList allowed = {QStringLiteral("ZCR"), QStringLiteral("PMZC"), QStringLiteral("JDR"),
                                        QStringLiteral("JDJG"), QStringLiteral("PMAddress")};
    QStringList items;
    // Only these five column names can reach the SQL text, since the column is formatted into it
    // rather than bound. Any other name returns an empty list without querying.
    if (!allowed.contains(column))
        return items;
    dm.GetDataBySQLToItems(QStringLiteral("select distinct %1 from TSaleDetailed order by %1").arg(column), items);
    return items;
}

QString saleAddress(TDM &dm, int pubId)
{
    return dm.GetDataBySQL(QStringLiteral("select SaleAddress from TPubMain where ID=?"), {pubId});
}

std::optional<PriceTotal> priceAndTotal(const SaleLot &lot, double deskPrice)
{
    // Worked example: with qty 4 and a desk price that converts to 10, style 1 gives price 10 and
    // total 40; any other style treats 10 as the total and gives price 2.5.
    const double p = Money::fromDesk(deskPrice, lot.moneyUnit);
    PriceTotal r;
    if (lot.priceStyle == 1) {
        r.price = p;
        r.total = lot.qty * p;
    } else {
        // A total-price lot needs a usable quantity to divide by; zero or a non-finite qty gives
        // nullopt.
        if (lot.qty == 0 || !std::isfinite(lot.qty))
            return std::nullopt;
        r.total = p;
        r.price = p / lot.qty;
    }
    // Non-finite results in either branch are also refused.
    if (!std::isfinite(r.price) || !std::isfinite(r.total))
        return std::nullopt;
    return r;
}

BidOutcome recordBid(TDM &dm, const SaleLot &lot, const NewBid &nb)
{
    BidOutcome out;
    const std::optional<PriceTotal> pt = priceAndTotal(lot, nb.deskPrice);
    // Any nullopt from priceAndTotal is reported with the zero-quantity text.
    if (!pt) {
        out.message = zeroQuantityText();
        return out;
    }
    QString error;
    // Every return before tx.commit() below leaves without committing, so nothing from a refused
    // bid is kept.
    DbTransaction tx(dm);
    // A bid refused because the server went away says so; the desk keeps
    // the price for the next Enter.
    auto storeFailed = [&](const QString &reason) {
        // The lambda copies `out` as it stands, so a message set here is the whole answer.
        out.message = dm.connectionLost() ? bidNotStoredOutageText() : storeErrorText(reason);
        return out;
    };
    // The -1 default makes a deleted lot fail the Waiting check below instead of being mistaken
    // for a failed query.
    const std::optional<int> state =
        intOf(dm, QStringLiteral("select SaleStu from TRes where ID=?"), {lot.id}, &error, -1);
    if (!state)
        return storeFailed(error);
    if (*state != LotCodes::Waiting) {
        out.message = lotGoneText();
        return out;
    }
    if (const QString refusal = lockRefusal(dm, lot.id, nb.desk); !refusal.isEmpty()) {
        // A lock lookup that failed because the server went away gets the outage text, so the desk
        // keeps the price and retries.
        if (dm.connectionLost())
            return storeFailed(refusal);
        out.message = refusal;
        return out;
    }
    // The lot's newest stored bid decides two things.
    const std::optional<Bid> standing = newestBid(dm, nb.pubId, lot.id, &error);
    // nullopt with an empty error means the lot has no bids yet, so the duplicate and price checks
    // below are skipped for a first bid.
    if (!standing && !error.isEmpty())
        return storeFailed(error);
    if (standing) {
        // The connection went away while an earlier try of this bid
        // committed: the bid may be stored already, and the desk, not
        // knowing, offers it again. The newest bid with this paddle and
        // price is that bid (a bid must top the latest price, so the desk
        // never offers it twice on purpose): it is not written a second time.
        if (standing->hpCode == nb.hpCode && std::abs(standing->total - pt->total) < 5e-5
            && std::abs(standing->price - pt->price) < 5e-5) {
            out.bid = *standing;
            return out;
        }
        // Otherwise the price must beat the latest one stored, whatever this
        // desk's list shows: another desk may have bid on the lot before this
        // one took it.
        const double latest = DeskNext::latestOf(lot, *standing);
        if (!Money::deskAbove(nb.deskPrice, latest)) {
            out.message = priceTooLowText(latest);
            // listBehind tells the desk its own bid list is older than what is stored.
            out.listBehind = true;
            return out;
        }
    }
    // How many bids came before, and how many of them by this paddle, in one look.
    std::optional<QSqlQuery> counts = dm.select(
        QStringLiteral("select count(*), coalesce(sum(case when HPCode=? then 1 else 0 end), 0)"
                       " from TSaleDetailed where PubID=? and ResID=?"),
        {nb.hpCode, nb.pubId, lot.id}, &error);
    // A query that runs but yields no row is also treated as a store failure.
    if (!counts || !counts->next())
        return storeFailed(error);
    // -1 when the paddle has no registration row for this sale, or a NULL DvpID.
    const std::optional<int> dvp = intOf(dm, QStringLiteral("select DvpID from TRegisterMain where PubID=? and HPCode=?"),
                                         {nb.pubId, nb.hpCode}, &error, -1);
    if (!dvp)
        return storeFailed(error);
    Bid &b = out.bid;
    // Worked example: 7 stored bids, 2 of them by this paddle, gives ocrOrder 8 and jpTimes 3.
    b.ocrOrder = counts->value(0).toInt() + 1;
    b.jpTimes = counts->value(1).toInt() + 1;
    b.hpCode = nb.hpCode;
    b.dvpId = *dvp;
    b.price = pt->price;
    b.total = pt->total;
    b.ocrTime = Clock::now();
    b.zcr = nb.people.zcr;
    b.jdr = nb.people.jdr;
    b.id = dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), nb.pubId},
                                                       {QStringLiteral("PubNo"), nb.pubNo},
                                                       {QStringLiteral("ResID"), lot.id},
                                                       {QStringLiteral("PMSort"), lot.pmSort},
                                                       {QStringLiteral("OcrOrder"), b.ocrOrder},
                                                       {QStringLiteral("JPTimes"), b.jpTimes},
                                                       {QStringLiteral("OcrTime"), b.ocrTime},
                                                       {QStringLiteral("HPCode"), b.hpCode},
                                                       {QStringLiteral("DvpID"), b.dvpId},
                                                       {QStringLiteral("ZCR"), nb.people.zcr},
                                                       {QStringLiteral("PMZC"), nb.people.pmzc},
                                                       {QStringLiteral("JDR"), nb.people.jdr},
                                                       {QStringLiteral("JDJG"), nb.people.jdjg},
                                                       {QStringLiteral("PMAddress"), nb.people.pmAddress},
                                                       {QStringLiteral("Price"), b.price},
                                                       {QStringLiteral("Total"), b.total}},
                     &error);
    // insert signals failure with a negative id. When no error text came back, the database's last
    // error is shown instead.
    if (b.id < 0 || !tx.commit())
        return storeFailed(error.isEmpty() ? dm.lastError() : error);
    return out;
}

namespace {
// Runs a change with its audit row in one transaction, once `refusal` (run
// inside it) has nothing to object.
template<typename Refusal, typename Change>
QString changeWithAudit(TDM &dm, const SaleLot &lot, int pubId, const QString &action, const QString &oldValue,
                        const QString &newValue, Refusal refusal, Change change)
{
    // The refusal runs after the transaction has begun, so its checks and the change see the same
    // state.
    QString error;
    DbTransaction tx(dm);
    if (const QString refused = refusal(); !refused.isEmpty())
        return refused;
    if (!change(error)) {
        // The change touched no row, e.g. the bid or lot was deleted meanwhile, so this reads as
        // the lot being gone rather than as a store error.
        if (dm.lastFailureWasNoSuchRow())
            return lotGoneText();
        return storeErrorText(error);
    }
    // The audit row is written inside the same transaction; if it or the commit fails, the change
    // is not kept.
    if (!AuditTrail::write(dm, pubId, lot.id, action, oldValue, newValue, &error) || !tx.commit())
        return storeErrorText(error.isEmpty() ? dm.lastError() : error);
    return QString();
}

// A correction of the bids: the lot is waiting for sale and run by this desk.
QString bidsRefusal(TDM &dm, const SaleLot &lot, const LotLock::Desk &desk)
{
    // Liveness is checked before the lock, so a closed or deleted lot gives lotGoneText even when
    // this desk no longer holds it.
    if (const QString gone = notLiveRefusal(dm, lot.id); !gone.isEmpty())
        return gone;
    return holdRefusal(dm, lot.id, desk);
}

// A correction of the newest bid: as above, and the bid is still the newest.
QString newestRefusal(TDM &dm, const SaleLot &lot, const Bid &bid, const LotLock::Desk &desk)
{
    if (const QString refused = bidsRefusal(dm, lot, desk); !refused.isEmpty())
        return refused;
    QString error;
    // Re-read inside the transaction: the bid the desk shows must still be the stored newest, or
    // nothing changes.
    const std::optional<Bid> newest = newestBid(dm, lot.pubId, lot.id, &error);
    if (!newest && !error.isEmpty())
        return storeErrorText(error);
    if (!newest || newest->id != bid.id)
        return notNewestText();
    return QString();
}
} // namespace

QString deleteBid(TDM &dm, const SaleLot &lot, const Bid &bid, const LotLock::Desk &desk)
{
    return changeWithAudit(
        dm, lot, lot.pubId, QStringLiteral("删除最新报价"), bidText(bid), QString(),
        [&] { return newestRefusal(dm, lot, bid, desk); },
        [&](QString &error) {
            // execOnRow on a bid already deleted touches no row, which changeWithAudit turns into
            // lotGoneText.
            return dm.execOnRow(QStringLiteral("delete from TSaleDetailed where ID=?"), {bid.id}, &error);
        });
}

QString editBid(TDM &dm, const SaleLot &lot, const Bid &bid, int hpCode, double total, double price,
                const LotLock::Desk &desk)
{
    // `after` exists only to build the audit text; the update below writes the three fields
    // directly.
    Bid after = bid;
    after.hpCode = hpCode;
    after.total = total;
    after.price = price;
    return changeWithAudit(
        dm, lot, lot.pubId, QStringLiteral("修改报价"), bidText(bid), bidText(after),
        [&] { return newestRefusal(dm, lot, bid, desk); },
        [&](QString &error) {
            return dm.update(QStringLiteral("TSaleDetailed"), bid.id,
                             {{QStringLiteral("HPCode"), hpCode},
                              {QStringLiteral("Total"), total},
                              {QStringLiteral("Price"), price}},
                             &error);
        });
}

QString changeBidPaddle(TDM &dm, const SaleLot &lot, const Bid &bid, int hpCode, const LotLock::Desk &desk)
{
    // Same paddle: nothing is written and no audit row is added, and the empty string reports
    // success.
    if (hpCode == bid.hpCode)
        return QString();
    Bid after = bid;
    after.hpCode = hpCode;
    return changeWithAudit(
        dm, lot, lot.pubId, QStringLiteral("更新号牌"), bidText(bid), bidText(after),
        [&] { return newestRefusal(dm, lot, bid, desk); },
        [&](QString &error) {
            return dm.update(QStringLiteral("TSaleDetailed"), bid.id, {{QStringLiteral("HPCode"), hpCode}}, &error);
        });
}

QString clearBids(TDM &dm, const SaleLot &lot, int pubId, const LotLock::Desk &desk)
{
    QString error;
    // The count and highest total are read before changeWithAudit opens its transaction. With no
    // bids, the count is 0 and the NULL max reads as 0.
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select count(*), max(Total) from TSaleDetailed where PubID=? and ResID=?"), {pubId, lot.id},
        &error);
    if (!q || !q->next())
        return storeErrorText(error);
    const QString before =
        QStringLiteral("%1条报价 最高总价%2万元").arg(q->value(0).toInt()).arg(Money::f4(q->value(1).toDouble()));
    return changeWithAudit(
        dm, lot, pubId, QStringLiteral("清除明细"), before, QString(), [&] { return bidsRefusal(dm, lot, desk); },
        [&](QString &err) {
            // Unlike deleteBid, this uses exec rather than execOnRow.
            return dm.exec(QStringLiteral("delete from TSaleDetailed where PubID=? and ResID=?"), {pubId, lot.id},
                           &err);
        });
}

QString changeStartPrice(TDM &dm, const SaleLot &lot, double newStart, const LotLock::Desk &desk)
{
    // Before the lot starts nobody holds it; while another desk runs it, its
    // start price stays.
    return changeWithAudit(
        dm, lot, lot.pubId, QStringLiteral("修改起拍价格"), Money::f4(lot.moneyStart) + QStringLiteral("万元"),
        Money::f4(newStart) + QStringLiteral("万元"), [&] { return lockRefusal(dm, lot.id, desk); },
        [&](QString &error) {
            // A lot whose SaleStu is no longer 0 matches no row, so the change is refused as
            // lotGoneText.
            return dm.execOnRow(QStringLiteral("update TRes set MoneyStart=? where ID=? and SaleStu=0"),
                                {newStart, lot.id}, &error);
        });
}

std::optional<QString> GetNewSECode(TDM &dm, const QDateTime &when, QString *error)
{
    // The year of `when` plus a hyphen is the prefix, and 4 is the width handed to
    // BillNumbers::nextInSequence for TSaleSuccess.BillID.
    return BillNumbers::nextInSequence(dm, QStringLiteral("TSaleSuccess"), QStringLiteral("BillID"),
                                       when.toString(QStringLiteral("yyyy")) + QLatin1Char('-'), 4, error);
}

namespace {

// Stored: committed. Refused: answered with a message, so retrying won't help. Retry: the insert
// or the commit failed, and a fresh attempt may succeed.
enum class Attempt { Stored, Retry, Refused };

Attempt finishOnce(TDM &dm, const SaleLot &lot, const Closing &c, const QDateTime &when, ClosingOutcome &out,
                   QString &error)
{
    // Each attempt has its own transaction, so a failed one leaves without committing before
    // finishSale tries again.
    DbTransaction tx(dm);
    const bool deal = c.kind == 0;
    if (const QString refusal = lockRefusal(dm, lot.id, c.desk); !refusal.isEmpty()) {
        out.message = refusal;
        return Attempt::Refused;
    }
    // A deal goes to the newest bid stored, never to an older one a desk still shows.
    if (deal) {
        const std::optional<Bid> newest = newestBid(dm, c.pubId, lot.id, &error);
        if (!newest && !error.isEmpty()) {
            out.message = storeErrorText(error);
            return Attempt::Refused;
        }
        // c.newest is dereferenced for a deal; finishSale refuses a deal without it before calling
        // here.
        if (!newest || newest->id != c.newest->id) {
            out.message = notNewestText();
            return Attempt::Refused;
        }
    }
    // The lot first: another desk may have closed or deleted it meanwhile.
    if (!dm.execOnRow(QStringLiteral("update TRes set SaleStu=? where ID=? and SaleStu=0"),
                      {deal ? int(LotCodes::Sold) : int(LotCodes::Passed), lot.id}, &error)) {
        out.message = dm.lastFailureWasNoSuchRow() ? lotGoneText() : storeErrorText(error);
        return Attempt::Refused;
    }
    const std::optional<QString> billId = GetNewSECode(dm, when, &error);
    if (!billId) {
        out.message = storeErrorText(error);
        return Attempt::Refused;
    }
    const int month = when.date().month();
    // SaleQuarter example: month 5 gives (5-1)/3+1 = 2, so "2季"; month 12 gives 4.
    TDM::Values values = {{QStringLiteral("BillID"), *billId},
                          {QStringLiteral("PubID"), c.pubId},
                          {QStringLiteral("ResID"), lot.id},
                          {QStringLiteral("PMSort"), lot.pmSort},
                          {QStringLiteral("ResTYpe"), lot.resType},
                          {QStringLiteral("SaleType"), deal ? 1 : 2},
                          {QStringLiteral("DvpID"), deal ? c.newest->dvpId : -1},
                          {QStringLiteral("ResCode"), lot.resCode},
                          {QStringLiteral("Qty"), lot.qty},
                          {QStringLiteral("Price"), deal ? c.newest->price : 0.0},
                          {QStringLiteral("Total"), deal ? c.newest->total : 0.0},
                          {QStringLiteral("OcrTime"), when},
                          {QStringLiteral("SaleYear"), when.toString(QStringLiteral("yyyy"))},
                          {QStringLiteral("SaleMonth"), when.toString(QStringLiteral("MM"))},
                          {QStringLiteral("SaleQuarter"), QString::number((month - 1) / 3 + 1) + QStringLiteral("季")},
                          // Fees are stored as charged, to the fen.
                          {QStringLiteral("DVPCustRate"), c.fees.commission.buyerRate},
                          {QStringLiteral("DVPCustTotal"), Money::toFen(c.fees.commission.buyerFee)},
                          {QStringLiteral("PRVCustRate"), c.fees.commission.sellerRate},
                          {QStringLiteral("PRVCustTotal"), Money::toFen(c.fees.commission.sellerFee)},
                          {QStringLiteral("BXCust"), Money::toFen(c.fees.others.insurance)},
                          {QStringLiteral("TLCust"), Money::toFen(c.fees.others.catalogue)},
                          {QStringLiteral("OtherCust"), Money::toFen(c.fees.others.other)}};
    // A deal records the buying paddle; a passed lot records a blank DvpName instead.
    if (deal)
        values.emplace_back(QStringLiteral("HpCode"), c.hpCode);
    else
        values.emplace_back(QStringLiteral("DvpName"), QStringLiteral(" "));
    const int id = dm.insert(QStringLiteral("TSaleSuccess"), values, &error);
    if (id < 0)
        return Attempt::Retry; // most likely the bill number another desk took a moment ago
    // When the closing names a paddle other than the newest bid's, that bid is rewritten to the
    // closing's paddle inside the same transaction.
    if (deal && c.hpCode != c.newest->hpCode
        && !dm.update(QStringLiteral("TSaleDetailed"), c.newest->id, {{QStringLiteral("HPCode"), c.hpCode}}, &error)) {
        out.message = storeErrorText(error);
        return Attempt::Refused;
    }
    const QString what = deal ? QStringLiteral("%1 号牌%2 总价%3万元").arg(*billId).arg(c.hpCode).arg(Money::f4(c.newest->total))
                              : *billId;
    if (!AuditTrail::write(dm, c.pubId, lot.id, deal ? QStringLiteral("成交") : QStringLiteral("流拍"),
                           stateCaption(LotCodes::Waiting), what, &error)) {
        out.message = storeErrorText(error);
        return Attempt::Refused;
    }
    // A failed commit keeps the database's error text for finishSale's final message and is
    // retried.
    if (!tx.commit()) {
        error = dm.lastError();
        return Attempt::Retry;
    }
    // The result is filled only after a successful commit, so a Refused or Retry outcome never
    // carries an id.
    out.result.id = id;
    out.result.billId = *billId;
    out.result.saleType = deal ? 1 : 2;
    return Attempt::Stored;
}

} // namespace

ClosingOutcome finishSale(TDM &dm, const SaleLot &lot, const Closing &closing, const QDateTime &when)
{
    ClosingOutcome out;
    // A deal needs a newest bid to take its price and buyer from; this is refused before any
    // database work.
    if (closing.kind == 0 && !closing.newest) {
        out.message = QStringLiteral("没有竞价记录，无法成交！");
        return out;
    }
    QString error;
    constexpr int tries = 5;
    for (int i = 0; i < tries; ++i) {
        // Cleared on each try so a message from an earlier attempt does not survive a later
        // success.
        out.message.clear();
        switch (finishOnce(dm, lot, closing, when, out, error)) {
        case Attempt::Stored:
            return out;
        case Attempt::Refused:
            return out;
        case Attempt::Retry:
            // Inside an outer transaction a retry cannot help: it is already spoilt.
            if (dm.transactionDepth() > 0)
                i = tries;
            break;
        }
    }
    // Reached only when every try ended in Retry, or when an outer transaction stopped the
    // retries; `error` holds the last attempt's reason.
    out.message = storeErrorText(error);
    return out;
}

QString reauction(TDM &dm, const SaleLot &lot)
{
    QString error;
    DbTransaction tx(dm);
    QVariant state;
    if (!dm.scalar(QStringLiteral("select SaleStu from TRes where ID=?"), {lot.id}, &state, &error))
        return storeErrorText(error);
    if (state.isNull())
        return lotGoneText();
    const int saleStu = state.toInt();
    // Only a sold or passed lot can be auctioned again; a waiting or deleted lot reads as gone.
    if (saleStu != LotCodes::Sold && saleStu != LotCodes::Passed)
        return lotGoneText();
    // A sold lot sold again has one buyer: the deal it leaves is given up in
    // the same step, so settlement and statistics count the lot once.
    QStringList givenUp;
    if (saleStu == LotCodes::Sold) {
        std::optional<QSqlQuery> deals =
            dm.select(QStringLiteral("select ID, BillID from TSaleSuccess where ResID=? and SaleType=1 order by ID"),
                      {lot.id}, &error);
        if (!deals)
            return storeErrorText(error);
        QList<int> ids;
        // The ids are collected first and updated after the select has been read through, each
        // update only while SaleType is still 1.
        while (deals->next()) {
            ids << deals->value(0).toInt();
            givenUp << deals->value(1).toString();
        }
        for (int id : ids) {
            if (!dm.execOnRow(QStringLiteral("update TSaleSuccess set SaleType=3 where ID=? and SaleType=1"), {id},
                              &error))
                return storeErrorText(error);
        }
    }
    // The update succeeds only if SaleStu still has the value read above, so a concurrent change
    // makes it touch no row and reports lotGoneText.
    if (!dm.execOnRow(QStringLiteral("update TRes set SaleStu=0 where ID=? and SaleStu=?"), {lot.id, saleStu}, &error))
        return dm.lastFailureWasNoSuchRow() ? lotGoneText() : storeErrorText(error);
    // One audit row per given-up bill, then one for the state change, all in the same transaction.
    for (const QString &bill : givenUp) {
        if (!AuditTrail::write(dm, lot.pubId, lot.id, QStringLiteral("放弃成交"), QStringLiteral("成交 ") + bill,
                               QStringLiteral("放弃 ") + bill, &error))
            return storeErrorText(error);
    }
    if (!AuditTrail::write(dm, lot.pubId, lot.id, QStringLiteral("重拍"), stateCaption(saleStu),
                           stateCaption(LotCodes::Waiting), &error)
        || !tx.commit())
        return storeErrorText(error.isEmpty() ? dm.lastError() : error);
    return QString();
}

std::optional<Progress> progress(TDM &dm, int pubId, const QDateTime &now, QString *error)
{
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select count(*), coalesce(sum(case when SaleStu<>0 then 1 else 0 end), 0) from TRes where PubID=?"),
        {pubId}, error);
    if (!q || !q->next())
        return std::nullopt;
    Progress p;
    p.total = q->value(0).toInt();
    p.closed = q->value(1).toInt();
    const int remaining = p.total - p.closed;
    // With every lot closed (or none at all), no finish time is estimated.
    if (remaining <= 0)
        return p;
    // The pace of the last few results (a re-auction counts as a lot sold again).
    std::optional<QSqlQuery> times = dm.select(
        QStringLiteral("select OcrTime from TSaleSuccess where PubID=? and SaleType in (1, 2) order by ID desc limit 6"),
        {pubId}, error);
    if (!times)
        return std::nullopt;
    QList<QDateTime> recent;
    // Rows come newest first, so first() is the most recent result and last() is the oldest of up
    // to six.
    while (times->next())
        recent << times->value(0).toDateTime();
    if (recent.size() < 2)
        return p;
    const qint64 span = recent.last().msecsTo(recent.first());
    if (span <= 0)
        return p;
    // Worked example: six results spanning 10 minutes give 5 gaps of 2 minutes each; with 7 lots
    // left, the estimate is 14 minutes after `now`.
    const qint64 perLot = span / (recent.size() - 1);
    p.estimatedFinish = now.addMSecs(perLot * remaining);
    return p;
}

} // namespace BidStore
