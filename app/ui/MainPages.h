#pragma once

#include <QString>

class QLabel;
class QWidget;

// The four work pages of the main window. Until a page gets its real content
// it shows its title bar and a short note.
namespace MainPages {

constexpr int kCount = 4;
enum Index { AuctionEntry = 0, BiddingDesk = 1, DealResults = 2, Registrations = 3 };

// The page's internal caption ("拍卖信息录入", …) and its title bar text
// ("拍 卖 信 息 录 入", …).
QString caption(int index);
QString titleText(int index);

// A page with its title bar (a label with the property pageTitle = true) and
// the note; extra widgets go into the layout returned by the page's layout().
QWidget *makePlaceholder(int index, QWidget *parent);

// The note shown on a page whose content is not there yet.
QString pendingNote();

} // namespace MainPages
