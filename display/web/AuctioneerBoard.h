#pragma once

#include <QDateTime>
#include <QJsonObject>

class TDM;

// What the auctioneer's page shows about the lot on the display: the lot,
// the asking and next price, the last paddle, the lot's bids (newest first),
// the next five lots still to sell, the sale's progress and an estimated
// finish (the average time between the sale's results so far, times the
// lots left). Everything the room already sees on the projector or hears
// from the rostrum; nothing that changes anything.
namespace AuctioneerBoard {

// The board of lot lotId; {"lot": null} when there is no lot (or its row
// cannot be read).
QJsonObject build(TDM &dm, int lotId, const QDateTime &now);

// Bids listed at most.
constexpr int maxBids = 50;
// Lots listed after the current one.
constexpr int upcomingLots = 5;

} // namespace AuctioneerBoard
