#pragma once

#include "bidding/Fees.h"
#include "bidding/LotLock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>

class TDM;

// One lot as the desk sells it (a TRes row).
struct SaleLot
{
    int id = -1;
    int pubId = -1;
    int pmSort = 0;
    QString resCode;
    QString resName;
    int resType = 0;
    int priceStyle = 0; // 0 bids are total prices, 1 unit prices
    double qty = 0;
    QString unit;
    double moneyStart = 0; // 万元
    double moneyStep = 0;  // 万元
    int moneyUnit = 0;     // 0 the desk works in 万元, 1 in yuan
    double moneyLimit = 0; // reserve, 万元
    double serverCust = 0; // the lot's own fixed fee, yuan
    int saleStu = 0;
    int jjModelId = 0;
    int cjModelId = 0;
    int lpModelId = 0;
};

// One recorded bid (a TSaleDetailed row).
struct Bid
{
    int id = -1;
    int ocrOrder = 0;
    int hpCode = 0;
    int dvpId = -1;
    int jpTimes = 0;
    double price = 0; // 万元
    double total = 0; // 万元
    QDateTime ocrTime;
    QString zcr;
    QString jdr;
};

// The names the desk writes into every bid.
struct DeskPeople
{
    QString zcr;       // "拍卖主持"
    QString pmzc;      // "拍卖会主持"
    QString jdr;       // "监督人"
    QString jdjg;      // "监督机构"
    QString pmAddress; // "地点"
};

// A stored result row (TSaleSuccess), as the desk wrote it.
struct SaleResult
{
    int id = -1;
    QString billId;
    int saleType = 0; // 1 deal, 2 no-sale
};

// The desk's reads and writes. Every write that belongs together commits in
// one transaction with its audit row; a committed bid is on disk before the
// call returns (the SQLite file is opened with synchronous=FULL).
namespace BidStore {

// The announcement's lots in sale order; nullopt and *error when unreadable.
std::optional<QVector<SaleLot>> lotsOf(TDM &dm, int pubId, QString *error = nullptr);
// The lot with this ID; nullopt when it is gone or unreadable (*error says which).
std::optional<SaleLot> lot(TDM &dm, int lotId, QString *error = nullptr);
// The lot's bids, newest first.
std::optional<QVector<Bid>> bidsOf(TDM &dm, int pubId, int lotId, QString *error = nullptr);
// One bid by its ID; nullopt when it is gone or unreadable (*error says which).
std::optional<Bid> bidById(TDM &dm, int bidId, QString *error = nullptr);
// The paddles entitled to bid on the lot, by number.
std::optional<QList<int>> registeredPaddles(TDM &dm, int pubId, int lotId, QString *error = nullptr);
// Every paddle number of the pool.
std::optional<QList<int>> allPaddles(TDM &dm, QString *error = nullptr);
// The distinct earlier values of one of the five desk fields, for their
// drop-down history ("ZCR", "PMZC", "JDR", "JDJG", "PMAddress").
QStringList history(TDM &dm, const QString &column);
// The announcement's sale address.
QString saleAddress(TDM &dm, int pubId);

// The price and total (万元) a desk price gives on this lot; nullopt when
// the lot's quantity cannot carry it (a total-price lot with quantity 0).
struct PriceTotal
{
    double price = 0;
    double total = 0;
};
std::optional<PriceTotal> priceAndTotal(const SaleLot &lot, double deskPrice);

// The message for a total-price lot with quantity 0.
QString zeroQuantityText();
// "存储发生错误！" + line break + the reason.
QString storeErrorText(const QString &reason);
// A bid the server could not be asked to store (the connection went away).
QString bidNotStoredOutageText();
// The lot was deleted or closed by another desk.
QString lotGoneText();
// A correction asked by a desk that does not run the lot.
QString notHeldText();
// "输入价格错误！本次交易上次拍卖价是 " + latest + "！".
QString priceTooLowText(double latest);
// The bid a correction or a deal names is no longer the lot's newest.
QString notNewestText();
// The lot's newest stored bid; nullopt when it has none, or (with *error
// set) when the query failed.
std::optional<Bid> newestBid(TDM &dm, int pubId, int lotId, QString *error = nullptr);

struct NewBid
{
    int pubId = -1;
    QString pubNo;
    int hpCode = 0;
    double deskPrice = 0;
    DeskPeople people;
    // The desk recording it: a lot another desk holds takes no bid.
    LotLock::Desk desk = LotLock::thisDesk();
};
struct BidOutcome
{
    QString message; // the text to show; empty when stored
    Bid bid;
    // Refused because a higher bid is stored than the desk knew of: the
    // desk's bid list is behind and must be read anew.
    bool listBehind = false;
    bool ok() const { return message.isEmpty(); }
};
// Stores one bid with its order, its paddle's count and its bidder. The
// price must be above the lot's latest stored price, checked in the bid's
// own transaction.
BidOutcome recordBid(TDM &dm, const SaleLot &lot, const NewBid &bid);

// Corrections of the newest bid and of the whole list; each writes its audit
// row. An empty result means done; otherwise the text to show. Each checks
// in its own transaction that the lot is still waiting for sale and that
// `desk` runs it (holds its lock); a correction of the newest bid also that
// the bid is still the newest stored.
QString deleteBid(TDM &dm, const SaleLot &lot, const Bid &bid, const LotLock::Desk &desk);
QString editBid(TDM &dm, const SaleLot &lot, const Bid &bid, int hpCode, double total, double price,
                const LotLock::Desk &desk);
QString changeBidPaddle(TDM &dm, const SaleLot &lot, const Bid &bid, int hpCode, const LotLock::Desk &desk);
QString clearBids(TDM &dm, const SaleLot &lot, int pubId, const LotLock::Desk &desk);
// The start price of a lot still waiting that no other desk runs.
QString changeStartPrice(TDM &dm, const SaleLot &lot, double newStart, const LotLock::Desk &desk);

// The next deal bill number for the year of `when`: "yyyy-NNNN".
std::optional<QString> GetNewSECode(TDM &dm, const QDateTime &when, QString *error = nullptr);

struct Closing
{
    int kind = 0;          // 0 deal, 2 no-sale
    int pubId = -1;
    std::optional<Bid> newest; // the deal's bid (required for a deal)
    int hpCode = 0;        // the confirmed paddle of a deal
    Fees::DealFees fees; // the fees the result row stores
    LotLock::Desk desk = LotLock::thisDesk(); // a lot another desk holds is not closed here
};
struct ClosingOutcome
{
    QString message; // empty when stored
    SaleResult result;
    bool ok() const { return message.isEmpty(); }
};
// FInishASale's storage: the result row with a fresh bill number, the lot's
// state, the confirmed paddle on the deal's bid and the audit row, in one
// transaction; a bill number another desk took meanwhile is replaced and the
// write tried again. The lot must still be waiting for sale.
ClosingOutcome finishSale(TDM &dm, const SaleLot &lot, const Closing &closing, const QDateTime &when);
// "重拍": back to waiting, the bids kept. The earlier result row stays; a
// deal among them is marked given up (SaleType 3) in the same transaction,
// with its audit row, so the lot is billed and counted once.
QString reauction(TDM &dm, const SaleLot &lot);

// Sale progress of an announcement: lots closed (sold, passed, withdrawn) of
// all, and when the rest should be done at the pace of the recent results.
struct Progress
{
    int closed = 0;
    int total = 0;
    std::optional<QDateTime> estimatedFinish;
};
std::optional<Progress> progress(TDM &dm, int pubId, const QDateTime &now, QString *error = nullptr);

} // namespace BidStore
