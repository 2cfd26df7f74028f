#pragma once

#include <QByteArray>

// The two pages served to the room, as static HTML with their scripts. They
// only listen: the room page shows the projector's frames, the auctioneer's
// page the board, both pushed over a WebSocket of the page's own address.
namespace RoomPages {

// "/": the projector's frame, scaled to the device. initialFrameJpeg (may be
// empty) is shown until the first frame arrives over "/ws/room".
QByteArray roomPage(const QByteArray &initialFrameJpeg);
// "/desk": the auctioneer's board from "/ws/desk".
QByteArray deskPage();

} // namespace RoomPages
