/*
 * Keeps one lock row per lot in TLotLock, keyed by ResID. The row records the host desk's display
 * name and token, when it took the lot and its last heartbeat. All times come from the database
 * clock in epoch seconds, so desks compare against one clock. take() uses an upsert that succeeds
 * only when the lot is free, already this desk's, or its holder's heartbeat is older than the
 * timeout; forceTake() overwrites unconditionally. A holding desk calls beat() to stay live and
 * learn whether it lost the lot, and release() to delete its own row. SQL text is chosen for
 * PostgreSQL or, otherwise, the SQLite-style strftime form.
 */
#include "bidding/LotLock.h"

#include "app/LocalSettings.h"

#include <QHostInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace LotLock {
namespace {

// g_deskName is read and written only while this mutex is held.
QMutex g_nameMutex;
QString g_deskName;

bool isPg(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The engine's clock in whole seconds since 1970.
QString nowSql(const QSqlDatabase &db)
{
    return isPg(db) ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS INTEGER)")
                    : QStringLiteral("CAST(strftime('%s', 'now') AS INTEGER)");
}

// Values are bound positionally in list order; *error is set only on failure.
bool exec(QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error)
{
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : params)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

// Expects Desk, Holder, Since and Beat as the first four columns, as every select here puts them.
Holder holderFrom(const QSqlQuery &q)
{
    Holder h;
    h.desk = q.value(0).toString();
    h.token = q.value(1).toString();
    h.since = QDateTime::fromSecsSinceEpoch(q.value(2).toLongLong());
    h.beat = QDateTime::fromSecsSinceEpoch(q.value(3).toLongLong());
    return h;
}

// Writes the lot's row for `desk`: always when `force`, else only when the
// lot is free, already this desk's, or its holder went quiet.
bool write(QSqlDatabase &db, int resId, const Desk &desk, bool force, int timeoutSeconds, bool *taken,
           QString *error)
{
    // Since is kept when the same token takes the lot again, so a restarted desk keeps its
    // original start time; a new holder gets now. The WHERE applies only to the conflict update.
    // Example: timeout 30, stored Beat 100, now 135: 100 < 105, so the row is taken. The insert
    // path always counts as taken.
    const QString now = nowSql(db);
    QString sql = QStringLiteral("INSERT INTO TLotLock (ResID, Desk, Holder, Since, Beat) VALUES (?, ?, ?, %1, %1)"
                                 " ON CONFLICT (ResID) DO UPDATE SET Desk = excluded.Desk,"
                                 " Since = CASE WHEN TLotLock.Holder = excluded.Holder THEN TLotLock.Since"
                                 " ELSE excluded.Since END,"
                                 " Holder = excluded.Holder, Beat = excluded.Beat")
                      .arg(now);
    QVariantList params{resId, desk.name, desk.token};
    if (!force) {
        sql += QStringLiteral(" WHERE TLotLock.Holder = excluded.Holder OR TLotLock.Beat < excluded.Beat - ?");
        params << timeoutSeconds;
    }
    QSqlQuery q(db);
    if (!exec(q, sql, params, error))
        return false;
    *taken = q.numRowsAffected() > 0;
    return true;
}

} // namespace

void setDeskName(const QString &name)
{
    QMutexLocker lock(&g_nameMutex);
    g_deskName = name.trimmed();
}

// The name comes from setDeskName(), else the QUILLON_DESK_NAME variable, else host/user.
Desk thisDesk()
{
    Desk d;
    {
        QMutexLocker lock(&g_nameMutex);
        d.name = g_deskName;
    }
    if (d.name.isEmpty())
        d.name = qEnvironmentVariable("QUILLON_DESK_NAME").trimmed();
    if (d.name.isEmpty()) {
        QString user = qEnvironmentVariable("USER");
        if (user.isEmpty())
            user = qEnvironmentVariable("USERNAME");
        d.name = QHostInfo::localHostName() + QLatin1Char('/') + user;
    }
    // The installation tells desks apart: two installed from one disk image
    // share computer and user name but not their identity. The name stays
    // part of the token, so two programs run from one installation under
    // different desk names are two desks as well. The same desk started
    // again after a crash has the same token and carries on with its lot.
    d.token = LocalSettings::deskId() + QLatin1Char('/') + d.name;
    return d;
}

// nullopt both on a failed query and on a missing row; only the first sets *error.
std::optional<Holder> holder(QSqlDatabase db, int resId, QString *error)
{
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("SELECT Desk, Holder, Since, Beat FROM TLotLock WHERE ResID = ?"), {resId}, error)
        || !q.next())
        return std::nullopt;
    return holderFrom(q);
}

// A write that affected nothing means someone else holds a live row, so it is read to report who.
TakeOutcome take(QSqlDatabase db, int resId, const Desk &desk, int timeoutSeconds)
{
    TakeOutcome out;
    bool taken = false;
    if (!write(db, resId, desk, false, timeoutSeconds, &taken, &out.error))
        return out;
    if (taken) {
        out.result = Take::Taken;
        return out;
    }
    const std::optional<Holder> h = holder(db, resId, &out.error);
    if (!h) {
        // Let go between the two statements: one more try decides.
        if (write(db, resId, desk, false, timeoutSeconds, &taken, &out.error) && taken)
            out.result = Take::Taken;
        else if (out.error.isEmpty())
            out.error = QStringLiteral("lot lock not taken");
        return out;
    }
    out.result = Take::HeldByOther;
    out.holder = *h;
    return out;
}

bool forceTake(QSqlDatabase db, int resId, const Desk &desk, QString *error)
{
    bool taken = false;
    return write(db, resId, desk, true, 0, &taken, error) && taken;
}

// A closed connection is reported as Unreachable without running a query. Zero updated rows means
// the row is gone or now carries another token.
Beat beat(QSqlDatabase db, int resId, const Desk &desk)
{
    if (!db.isOpen())
        return Beat::Unreachable;
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("UPDATE TLotLock SET Beat = %1 WHERE ResID = ? AND Holder = ?").arg(nowSql(db)),
              {resId, desk.token}, nullptr))
        return Beat::Unreachable;
    return q.numRowsAffected() > 0 ? Beat::Held : Beat::TakenByOther;
}

// True whenever the statement ran, whether or not this desk's row existed.
bool release(QSqlDatabase db, int resId, const Desk &desk)
{
    QSqlQuery q(db);
    return exec(q, QStringLiteral("DELETE FROM TLotLock WHERE ResID = ? AND Holder = ?"), {resId, desk.token},
                nullptr);
}

// On PostgreSQL, FOR UPDATE locks the row for the caller's open transaction. The database's now is
// read in the same statement, so the staleness test uses the engine clock. nullopt covers no row,
// own token or a stale heartbeat; *failed alone marks a query error.
std::optional<Holder> heldByOther(QSqlDatabase db, int resId, const Desk &desk, bool *failed, QString *error,
                                  int timeoutSeconds)
{
    *failed = false;
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT Desk, Holder, Since, Beat, %1 FROM TLotLock WHERE ResID = ?%2")
                            .arg(nowSql(db), isPg(db) ? QStringLiteral(" FOR UPDATE") : QString());
    if (!exec(q, sql, {resId}, error)) {
        *failed = true;
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    const Holder h = holderFrom(q);
    const qint64 now = q.value(4).toLongLong();
    if (h.token == desk.token || q.value(3).toLongLong() < now - timeoutSeconds)
        return std::nullopt;
    return h;
}

// Live means any holder whose beat is within timeoutSeconds of the database clock; the holder's
// token is not checked.
bool isLive(QSqlDatabase db, int resId, int timeoutSeconds)
{
    QSqlQuery q(db);
    return exec(q, QStringLiteral("SELECT COUNT(*) FROM TLotLock WHERE ResID = ? AND Beat >= %1 - ?").arg(nowSql(db)),
                {resId, timeoutSeconds}, nullptr)
           && q.next() && q.value(0).toInt() > 0;
}

// Since is printed in local time as a date and time of day.
QString heldText(const Holder &h)
{
    return QStringLiteral("该拍品正由 %1 主持（自 %2 起），本台不能启动或记录竞价。")
        .arg(h.desk, h.since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace LotLock
