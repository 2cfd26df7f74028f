#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class TDM;

// Which desk runs a lot: a desk takes the lot's row in TLotLock when it
// starts the lot, beats while the lot is live and lets go on a deal, a pass
// or when it leaves the lot. Another desk can neither start the lot nor
// record a bid on it while the holder beats; a holder silent for longer
// than the timeout loses the lot to the next desk that starts it, and the
// manager password takes it over at once. Every check is one statement on
// the engine, so two desks starting a lot at the same moment get exactly
// one winner on both engines.
namespace LotLock {

// A desk: the name people see and the token that decides whose a lot is.
struct Desk
{
    QString name;
    QString token;
};

// This program's desk: the name set with setDeskName(), else the
// environment's QUILLON_DESK_NAME, else host name and user name
// ("机器名/用户名"). The token is the installation's identity
// (LocalSettings::deskId) with the name: installations copied from one
// disk image are different desks although their names agree, a desk
// started again after a crash carries on with the lot it held, and two
// programs run from one installation tell themselves apart by
// QUILLON_DESK_NAME.
Desk thisDesk();
void setDeskName(const QString &name);

// A holder that has not beaten for this long has let go.
constexpr int TimeoutSeconds = 30;
// How often a desk beats while it runs a lot.
constexpr int BeatSeconds = 5;

struct Holder
{
    QString desk;
    QString token;
    QDateTime since;
    QDateTime beat;
};

enum class Take { Taken, HeldByOther, Failed };
struct TakeOutcome
{
    Take result = Take::Failed;
    Holder holder;      // the other desk, when it holds the lot
    QString error;      // the engine's reason, when it failed
};

// Takes the lot for `desk` unless another desk holds it and has beaten
// within `timeoutSeconds`. Taking a lot this desk already holds keeps it.
TakeOutcome take(QSqlDatabase db, int resId, const Desk &desk, int timeoutSeconds = TimeoutSeconds);
// Takes the lot whoever holds it; the caller has asked for the manager
// password already.
bool forceTake(QSqlDatabase db, int resId, const Desk &desk, QString *error = nullptr);
// Keeps the lot. Held: renewed. TakenByOther: the desk no longer holds it
// (taken over, or its row is gone). Unreachable: the engine could not be
// asked (the server went away, say), so nothing is known and the lot stays
// with the desk until a later beat gets through.
enum class Beat { Held, TakenByOther, Unreachable };
Beat beat(QSqlDatabase db, int resId, const Desk &desk);
// Lets go of the lot when this desk holds it.
bool release(QSqlDatabase db, int resId, const Desk &desk);
// The other desk that holds the lot and beats, if any; run inside the
// transaction that writes to the lot (on PostgreSQL it keeps the row until
// that transaction ends, so a take-over waits for the write). *error is set
// and nullopt returned when the engine fails: callers then refuse too.
std::optional<Holder> heldByOther(QSqlDatabase db, int resId, const Desk &desk, bool *failed,
                                  QString *error = nullptr, int timeoutSeconds = TimeoutSeconds);
// The holder of the lot (fresh or not), if any.
std::optional<Holder> holder(QSqlDatabase db, int resId, QString *error = nullptr);
// Some desk holds the lot and has beaten within the timeout (by the engine's
// clock, as the lock counts it). False when nobody does or the engine failed.
bool isLive(QSqlDatabase db, int resId, int timeoutSeconds = TimeoutSeconds);

// "该拍品正由 <desk> 主持（自 <time> 起），本台不能启动或记录竞价。"
QString heldText(const Holder &h);

} // namespace LotLock
