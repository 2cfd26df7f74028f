#pragma once

#include <QString>
#include <QVector>

#include <optional>

class QSqlRecord;
class TDM;

// The fees charged on a deal: the buyer's and the consignor's commission,
// insurance and other fees as percentages of the deal's total from the fee
// brackets of the lot type (TCastRate), and the fixed catalogue fee.
//
// Prices and bracket bounds are in 万元; every fee returned is in yuan; an
// effective rate is a fraction of the price (0.035 for 3.5 %). Only brackets
// whose lower bound is strictly below the price take part, so a price equal
// to a lower bound is charged in the bracket below it. Nothing is rounded.
namespace Fees {

// MaxMoney of a bracket without an upper bound (shown as "∞").
constexpr int NoUpperBound = 1000000000;

// One row of TCastRate; the percentages as stored (3.5 means 3.5 %).
struct Bracket
{
    int id = -1;
    int resType = 0;
    int marketType = 0;
    int minMoney = 0;
    int maxMoney = 0;
    double rate = 0, rateZR = 0, bxCust = 0, tlCust = 0, otherCust = 0;
};

struct Commission
{
    double buyerRate = 0, buyerFee = 0, sellerRate = 0, sellerFee = 0; // rates as fractions, fees in yuan
};

struct Others
{
    double insurance = 0, catalogue = 0, other = 0; // yuan
};

// One bracket for the whole price: the last qualifying bracket's percentages
// apply to the whole total (万元). Rates are 0 at a price of 0.
Commission GetServerCust(const QVector<Bracket> &byMinAscending, double total);
// Cumulative by segments: each qualifying bracket charges its own slice of
// the price (its full width once the price reaches its upper bound); gaps
// charge nothing, overlaps charge every bracket.
Commission GetServerCustLJ(const QVector<Bracket> &byMinAscending, double total);
// Insurance and other fees from the last qualifying bracket on the whole
// price; the catalogue fee is defaultTLCust whatever the price.
Others GetOtherCust(const QVector<Bracket> &byMinAscending, double total, double defaultTLCust);

// The brackets of a lot type (market kind 0) by ascending lower bound;
// nullopt and *error when they cannot be read.
// A TCastRate row as a bracket.
Bracket bracketFromRecord(const QSqlRecord &record);
std::optional<QVector<Bracket>> bracketsFor(TDM &dm, int resType, QString *error = nullptr);

struct DealFees
{
    Commission commission;
    Others others;
};

// What a closed lot stores: the commission by serverCustStyle (0 cumulative,
// any other value one bracket), replaced by the lot's fixed fee when
// lotFixedFee > 0.001 (buyer's fee = that amount in yuan, rates and the
// consignor's fee 0); the other fees always from GetOtherCust. nullopt and
// *error when the brackets cannot be read.
std::optional<DealFees> dealFees(TDM &dm, int resType, double total, double lotFixedFee, int serverCustStyle,
                                 double defaultTLCust, QString *error = nullptr);

} // namespace Fees
