/*
 * Derives the desk's price figures from a lot, its bids and the desk's state, in the lot's desk
 * unit. DeskState uses them to begin and resume a lot, and offered() hands out the next-price text
 * of a running desk instead of recomputing it.
 */
#include "bidding/DeskNext.h"

#include "app/Money.h"
#include "bidding/DeskState.h"

namespace DeskNext {

double latestOf(const SaleLot &lot, const Bid &bid)
{
    return Money::toDesk(lot.priceStyle == 1 ? bid.price : bid.total, lot.moneyUnit);
}

Increment::Rule startingRule(const SaleLot &lot)
{
    Increment::Rule r; // the 2580 box is checked and the ladder reads "不采用" on a fresh desk
    // Formatting the step with two decimals and parsing it back makes the increment equal to the
    // text the field shows; a text that fails to parse gives 0.
    r.increment = Money::parseAmount(Money::f2(Money::toDesk(lot.moneyStep, lot.moneyUnit))).value_or(0.0);
    return r;
}

double afterLatest(double latest, const Increment::Rule &rule)
{
    int unit = Increment::unitFor(latest);
    return Increment::nextPrice(latest, rule, unit);
}

std::optional<Offer> offered(const DeskState &desk)
{
    const SaleLot *lot = desk.currentLot();
    if (!lot || !desk.started())
        return std::nullopt;
    const std::optional<double> next = Money::parseAmount(desk.nextPriceText());
    if (!next)
        return std::nullopt;
    return Offer{lot->id, *next};
}

} // namespace DeskNext
