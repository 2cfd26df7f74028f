#pragma once

#include "documents/Placeholders.h"

#include <QDate>
#include <QString>

#include <optional>

class TDM;

// The value lists of the printed documents, each in the order its generator
// fills them, read from the database with every value bound. The enterprise
// lines come from Para(), "today" from the program's clock.
//
// Money: amounts are stored in 万元; a lot bid in yuan (MoneyUnit 1) prints
// its amounts in yuan. Capitals of 万元 amounts carry the currency word that
// makes them read right (壹佰贰拾万元, 壹佰贰拾万伍仟元).
namespace DocValues {

// Besides the lines of their tables, the lists fill the insertion menu's
// entries that belong to them: "[<竞得人地址>]" (the buyer's address),
// "[<保证金>]" (the deposit of the buyer's registration with the winning
// paddle, else the lot's), "[<成交总价+竞买人佣金>]" with its capitals,
// "[<拍卖时间>]" (the auction's date, with the hour when one is set) and
// "[<交易方式>]" (the pricing mode, "总价" or "单价"). "[<最高应价人>]" is the
// bidder whose registration holds the paddle in the lot's announcement.

// Deal confirmation of a TSaleSuccess row. contractDate is the date the
// window proposes for signing the contract. The lot's extended parameters
// follow the fixed lines. nullopt and *error when a source cannot be read or
// the deal is not there; a lot or announcement that is gone leaves its lines
// empty (numbers 0), as missing values always read.
std::optional<PlaceholderValues> dealConfirmation(TDM &dm, int dealId, const QDate &contractDate,
                                                  QString *error = nullptr);

// Highest-bid confirmation of a TSaleDetailed row, extended parameters last.
std::optional<PlaceholderValues> highestBidConfirmation(TDM &dm, int bidId, QString *error = nullptr);

// Qualification notice of a TRegisterMain row; venue is the place the window
// shows (the announcement's by default, changed by the operator).
std::optional<PlaceholderValues> qualificationNotice(TDM &dm, int registrationId, const QString &venue,
                                                     QString *error = nullptr);

// Who pays the service fee a bill is made for.
enum class FeePayer { Buyer, Consignor };

// A fee is due when it is at least one yuan after rounding to whole yuan.
bool feeIsDue(double yuan);
// The payer when only one fee is due (the buyer when neither is); nullopt
// when both are, and the operator must choose.
std::optional<FeePayer> obviousPayer(double buyerFee, double consignorFee);

// The two fees of a deal in yuan, for the choice above.
struct DealFees
{
    double buyer = 0;
    double consignor = 0;
};
std::optional<DealFees> dealFees(TDM &dm, int dealId, QString *error = nullptr);

// Service fee bill of a TSaleSuccess row for the given payer, extended
// parameters last.
std::optional<PlaceholderValues> serviceFeeBill(TDM &dm, int dealId, FeePayer payer, QString *error = nullptr);

} // namespace DocValues
