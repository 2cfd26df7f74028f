#pragma once

#include "app/GridColumn.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class TDM;

// The deal results register: every lot that left the desk, filtered by day,
// lot type, lot, bidder and result; the bids behind a result; giving a deal
// up and restoring it; checking and correcting its amounts.
namespace ResultsStore {

// SaleType of a result row.
enum SaleType { Deal = 1, NoSale = 2, GivenUp = 3 };

// The result filter: "成交", "流拍", "放弃成交", "全部".
constexpr int AllResults = 3;
QStringList resultCaptions();

struct Filter
{
    QDate from;
    QDate to;                 // included whole
    int resType = 14;         // LotCodes::AllTypes for every type
    QString lotText;          // part of the lot's code or name
    QString bidderText;       // part of the buyer's name or short code
    int result = AllResults;  // index into resultCaptions()
};

struct Query
{
    QString sql;
    QVariantList params;
};

// The results of the filter, newest first, with PubCode, DvpName (the
// buyer's current name), ResName and Unit. The lot text narrows the other
// filters and never widens them. Every value is bound.
Query listQuery(const Filter &filter);
// The bids of a result's lot, newest first.
Query bidsQuery(int pubId, int resId);

QList<GridColumn> dealColumns();
QList<GridColumn> bidColumns();

// What the buttons of a result row allow.
struct Buttons
{
    bool confirmation = false;  // "打印成交   确认书"
    bool check = false;         // "核对校正"
    bool feeBill = false;       // "打印服务费收缴核算单"
    bool giveUp = false;        // the give-up button
    QString giveUpCaption;      // "放弃成交" or "恢复成交"
};
Buttons buttonsFor(int saleType);

// The questions of the give-up button.
QString giveUpQuestion();
QString restoreQuestion();

struct Result
{
    bool ok = false;
    QString message;  // the text to show when !ok
    QString error;    // the engine's error, for diagnostics
};

// Gives a deal up (SaleType 3, the lot back to waiting) or restores it
// (SaleType 1, the lot sold again), each in one transaction with its audit
// row. A restore is refused when the lot has a later result: it was
// auctioned again after the give-up, and one lot cannot carry two deals.
Result giveUp(TDM &dm, int dealId);
Result restore(TDM &dm, int dealId);

// The amounts "核对校正" edits: the total in 万元, the fees in yuan.
struct Amounts
{
    double total = 0;
    double buyerFee = 0;
    double consignorFee = 0;
    double insurance = 0;
    double catalogue = 0;
    double other = 0;
};

struct DealAmounts
{
    Amounts amounts;
    int resType = 0;
    double qty = 0;
    int pubId = -1;
    int resId = -1;
    double lotFixedFee = 0; // the lot's own fixed service fee (TRes.ServerCust), yuan
};
std::optional<DealAmounts> readAmounts(TDM &dm, int dealId, QString *error = nullptr);

// "自动计算": the fees of a total for a lot type by the house's fee style
// (the commission brackets and the other fees), the lot's own fixed fee
// replacing the commission as at the desk; nullopt and *error when the
// brackets cannot be read.
std::optional<Amounts> computeFees(TDM &dm, int resType, double total, double lotFixedFee,
                                   QString *error = nullptr);

// Stores corrected amounts; the unit price follows the total (total ÷
// quantity, the total itself when the quantity is 0). One transaction with
// the audit row naming the old and new amounts.
Result saveAmounts(TDM &dm, int dealId, const Amounts &amounts);

} // namespace ResultsStore
