#pragma once

#include "bidding/BidStore.h"
#include "bidding/Increment.h"

#include <optional>

class DeskState;

// The desk's next price as others show it: the auctioneer's board takes the
// figure the desk proposes for the lot it runs, and works out the same
// figure with the desk's own rules when no desk of this program runs the
// lot. Prices in the lot's desk unit (yuan for a lot bid in yuan, else 万元).
namespace DeskNext {

// The desk's latest price of a lot's bid: the unit price for a lot bid by
// unit price, else the total.
double latestOf(const SaleLot &lot, const Bid &bid);

// The increment rule a desk starts a lot with: the 2580 rule on, no ladder,
// the increment field filled from the lot's step (two decimals, as shown).
Increment::Rule startingRule(const SaleLot &lot);

// The next price a desk proposes when it prepares a lot whose bids stand,
// the latest at `latest`: the 2580 unit is taken from that price first.
double afterLatest(double latest, const Increment::Rule &rule);

// What the desk shows in its "下一价位" while it runs a lot.
struct Offer
{
    int lotId = -1;
    double price = 0;
};
// Nothing while the desk runs no lot (not started, closed, taken over).
std::optional<Offer> offered(const DeskState &desk);

} // namespace DeskNext
