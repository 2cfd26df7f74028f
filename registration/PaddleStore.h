#pragma once

#include "app/GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TDM;

// One paddle number of the pool (THP). ID is -1 for a paddle not yet written.
struct Paddle
{
    int id = -1;
    int hpCode = 0;
    int useStu = 1; // 0 "停用", 1 "启用"
};

// The paddle pool: its list for management and for picking, the editor's
// save, the delete rule, the paddles of a lot and the rule of who may bid.
namespace PaddleStore {

constexpr int kMinCode = 1;
constexpr int kMaxCode = 999;

struct Query
{
    QString sql;
    QVariantList params;
};

// "停用", "启用" (the index is UseStu).
QStringList useStuCaptions();
// Columns of the paddle list: ID hidden, "号牌编码" centred, "启用状态".
QList<GridColumn> listColumns();
// Every paddle, by number.
Query manageQuery();
// The paddles free in this announcement: in use and held by none of its
// registrations; by number.
Query pickerQuery(int pubId);
// The free paddle numbers of an announcement in order; nullopt and *error
// when they cannot be read.
std::optional<QList<int>> freePaddles(TDM &dm, int pubId, QString *error = nullptr);

// A paddle number typed as text: digits only, 1 to 999. Anything else is
// nullopt with the message to show in *error ("请输入竞价牌号！" for an
// empty or zero number).
std::optional<int> parseHPCode(const QString &text, QString *error = nullptr);

// The row with this ID; a new paddle (ID -1, in use) when there is none.
// nullopt and *error when the table cannot be read.
std::optional<Paddle> load(TDM &dm, int id, QString *error = nullptr);

struct SaveResult
{
    QString message; // the text to show, empty when saved
    QString detail;  // the engine's error text, when it failed
    bool ok() const { return message.isEmpty(); }
};
// Writes the paddle (appending it when its ID is -1, then setting the ID).
// A number outside 1..999 is refused; a number another paddle has, or any
// failed write, gives msgDuplicate().
SaveResult save(TDM &dm, Paddle &paddle);

// Deletes the paddle unless a registration of any announcement holds its
// number. Returns the message to show, empty when deleted.
QString remove(TDM &dm, int id);

// The paddles that may bid on a lot: the numbers of the announcement's
// registrations that cover every lot (AllPP=1) or list this one, with the
// bidder's name as DVPName; by number.
Query RreadyHPList(int pubId, int lotId);
// Columns of the lot page's paddle grid.
QList<GridColumn> lotPaddleColumns();

// The rule of who may bid on a lot: a paddle of the pool held by a
// registration of the announcement that covers every lot or lists this one.
// With unregisteredAllowed (the setting "允许未报名的号牌参与竟价/成交"),
// any paddle of the pool may bid. False with the message in *error; a
// database failure gives msgReadFailed().
bool mayBid(TDM &dm, int pubId, int lotId, int hpCode, QString *error);
bool mayBid(TDM &dm, int pubId, int lotId, int hpCode, bool unregisteredAllowed, QString *error);

// Messages.
QString msgReadFailed();       // the list's reading error
QString msgDbReadFailed();     // the lot page's reading error
QString msgNoNumber();
QString msgNotANumber();
QString msgOutOfRange();
QString msgDuplicate();
QString msgNoRowsToEdit();
QString msgNoRowsToDelete();
QString msgConfirmDelete(int hpCode);
QString msgUsedByRegistration();
QString msgCountFailed();
QString msgDeleteFailed();
QString msgNotRegisteredForLot();
QString msgNotInPool();

} // namespace PaddleStore
