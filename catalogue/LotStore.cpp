/*
 * Runs the lot list's database work: it builds the filtered list query, flips a lot between
 * waiting and withdrawn, swaps lots within an announcement, deletes a lot with its rows and files,
 * and files a lot under another announcement. Each operation on one lot first reads the lot's
 * current state with readLot, so decisions rest on the stored row and not on what the list showed.
 * The swap and the delete run inside a DbTransaction that commits only after every step succeeded.
 * A failing step returns through failed() with a fixed operator text and the engine's error. The
 * refusal functions let the window ask before acting, and deleteLot repeats its checks inside its
 * own transaction.
 */
#include "catalogue/LotStore.h"

#include "app/AppPaths.h"
#include "app/SqlUtil.h"
#include "app/TDM.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Texts shown to the operator; the engine's own error travels separately in Result::error.
const QString kReadError = QStringLiteral("读取数据库发生错误！");
const QString kSaveError = QStringLiteral("存储数据发生错误！");
const QString kUpdateError = QStringLiteral("更新数据发生错误！");
const QString kDeleteError = QStringLiteral("删除数据发生错误！");
const QString kMoveError = QStringLiteral("更新结果到数据库失败！");

struct LotState
{
    int saleStu = 0;
    int pmSort = 0;
    int pubId = -1;
};

// The lot's state, number and announcement as stored now; nullopt when the
// row is gone or cannot be read.
std::optional<LotState> readLot(TDM &dm, int lotId, QString *error)
{
    auto q = dm.select(QStringLiteral("Select SaleStu, PMSort, PubID from TRes where ID=?"), {lotId}, error);
    if (!q)
        return std::nullopt;
    // A missing row counts as a failure with its own error text, so callers treat a vanished lot
    // like a failed read.
    if (!q->next()) {
        if (error)
            *error = QStringLiteral("lot %1 not found").arg(lotId);
        return std::nullopt;
    }
    // The value indexes follow the select list: SaleStu, PMSort, PubID.
    return LotState{q->value(0).toInt(), q->value(1).toInt(), q->value(2).toInt()};
}

// A refused Result: ok and changed stay false and saleStu stays -1, so callers only need message
// and error.
LotStore::Result failed(const QString &message, const QString &error)
{
    LotStore::Result r;
    r.message = message;
    r.error = error;
    return r;
}

// Swaps the lot with the one numbered `step` away in its announcement.
LotStore::Result swapWithNeighbour(TDM &dm, int lotId, int step)
{
    QString error;
    // The transaction is opened before the read, so the number that is read and both updates
    // belong to one transaction.
    DbTransaction t(dm);
    const auto lot = readLot(dm, lotId, &error);
    if (!lot)
        return failed(kUpdateError, error);
    const int p = lot->pmSort;
    // Example: a lot numbered 3 gets target 2 with step -1 and target 4 with step +1.
    const int target = p + step;
    LotStore::Result r;
    r.ok = true;
    // Moving the first lot up gives target 0; the result is ok with nothing changed, and no row is
    // touched.
    if (target < 1)
        return r;
    // Neighbour first: when there is none (last lot, or a number missing) the
    // lot stays where it is rather than opening a gap.
    int moved = 0;
    // The neighbour is the other lot of the same announcement that holds the target number; it
    // takes the lot's old number, and moved counts the rows that matched.
    if (!dm.exec(QStringLiteral("Update TRes Set PMSort=? where PMSort=? and PubID=? and ID<>?"),
                 {p, target, lot->pubId, lotId}, &error, &moved))
        return failed(kUpdateError, error);
    if (moved == 0)
        return r;
    // Only after the neighbour has moved does the lot take the target, so the two numbers are
    // exchanged: lots 2 and 3 become 3 and 2.
    if (!dm.exec(QStringLiteral("Update TRes Set PMSort=? where ID=?"), {target, lotId}, &error))
        return failed(kUpdateError, error);
    if (!t.commit())
        return failed(kUpdateError, dm.lastError());
    // changed is set only after a successful commit.
    r.changed = true;
    return r;
}
} // namespace

namespace LotStore {

QList<GridColumn> listColumns()
{
    using F = GridColumn::Footer;
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::hiddenField(QStringLiteral("PubID")),
            GridColumn::number(QStringLiteral("PMSort"), QStringLiteral("交易序号"), QStringLiteral("0")),
            GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码"), 90)
                .withFooter(F::Text, QStringLiteral("合计")),
            GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称"), 160)
                .withFooter(F::Count, QStringLiteral("0条")),
            GridColumn::coded(QStringLiteral("ResType"), QStringLiteral("拍品类型"), LotCodes::lotTypeCaptions()),
            GridColumn::coded(QStringLiteral("PriceStyle"), QStringLiteral("竞价方式"),
                              LotCodes::priceStyleCaptions()),
            GridColumn::number(QStringLiteral("Qty"), QStringLiteral("数量"), QStringLiteral("0.00")),
            GridColumn::text(QStringLiteral("Unit"), QStringLiteral("单位")),
            GridColumn::number(QStringLiteral("MoneyStart"), QStringLiteral(" 起始价 (万)"), QStringLiteral("0.0000")),
            GridColumn::number(QStringLiteral("MoneyStep"), QStringLiteral("增价幅度(万)"), QStringLiteral("0.0000")),
            GridColumn::number(QStringLiteral("ErnMoney"), QStringLiteral("保证金(万)"), QStringLiteral("0.00")),
            GridColumn::coded(QStringLiteral("MoneyUnit"), QStringLiteral("竞价单位"), LotCodes::moneyUnitCaptions()),
            GridColumn::coded(QStringLiteral("SaleStu"), QStringLiteral("交易状态"), LotCodes::saleStateCaptions()),
            GridColumn::text(QStringLiteral("ProvName"), QStringLiteral("委托人"), 120)};
}

QString attachmentFolder()
{
    return AppPaths::ExePath() + QStringLiteral("DB/FJImage/");
}

LotQuery RreadyPubResList(int pubId, const LotFilter &filter)
{
    LotQuery q;
    // The consignor name comes from a correlated subquery on TBuy, so a lot with no matching
    // consignor is still listed, with ProvName NULL.
    q.sql = QStringLiteral("Select TRes.*,(Select Name from TBuy where ID=TRes.ProvID) as ProvName from TRes "
                           "where PubID=?");
    q.params << pubId;
    if (!filter.consignor.isEmpty()) {
        // A lot matches when its ProvID belongs to any TBuy row whose name or code holds the text;
        // each likeCondition takes one bound value, so the pattern is bound twice.
        q.sql += QStringLiteral(" and ProvID in (Select ID from TBuy where %1 Or %2)")
                     .arg(likeCondition(QStringLiteral("Name")), likeCondition(QStringLiteral("Code")));
        const QString p = likeContains(filter.consignor);
        q.params << p << p;
    }
    if (!filter.codeOrName.isEmpty()) {
        q.sql += QStringLiteral(" and (%1 Or %2)")
                     .arg(likeCondition(QStringLiteral("ResCode")), likeCondition(QStringLiteral("ResName")));
        const QString p = likeContains(filter.codeOrName);
        q.params << p << p;
    }
    // A type outside 0..AllTypes-1, AllTypes itself included, adds no condition; the state filter
    // below works the same way with AllStates.
    if (filter.resType >= 0 && filter.resType < LotCodes::AllTypes) {
        q.sql += QStringLiteral(" and ResType=?");
        q.params << filter.resType;
    }
    if (filter.saleStu >= 0 && filter.saleStu < LotCodes::AllStates) {
        q.sql += QStringLiteral(" and SaleStu=?");
        q.params << filter.saleStu;
    }
    q.sql += QStringLiteral(" Order by PMSort Asc");
    return q;
}

Result toggleWithdraw(TDM &dm, int lotId)
{
    QString error;
    const auto lot = readLot(dm, lotId, &error);
    if (!lot)
        return failed(kSaveError, error);
    Result r;
    r.ok = true;
    // saleStu reports the state as it was read; it changes only if the update below lands.
    r.saleStu = lot->saleStu;
    int to = -1;
    // Only waiting and withdrawn lots swap state; any other state returns ok with changed false
    // and the state as read.
    if (lot->saleStu == LotCodes::Waiting)
        to = LotCodes::Withdrawn;
    else if (lot->saleStu == LotCodes::Withdrawn)
        to = LotCodes::Waiting;
    else
        return r;
    // The state is part of the condition: a lot the desk has just sold is
    // not withdrawn behind its back.
    int rows = 0;
    if (!dm.exec(QStringLiteral("Update TRes Set SaleStu=? where ID=? and SaleStu=?"), {to, lotId, lot->saleStu},
                 &error, &rows))
        return failed(kSaveError, error);
    // rows is 0 when the state changed between the read and the update; the result then keeps the
    // state as read and changed false.
    if (rows == 1) {
        r.saleStu = to;
        r.changed = true;
    }
    return r;
}

Result moveUp(TDM &dm, int lotId)
{
    return swapWithNeighbour(dm, lotId, -1);
}

Result moveDown(TDM &dm, int lotId)
{
    return swapWithNeighbour(dm, lotId, +1);
}

// Why a lot may not be deleted although it still waits for sale: a desk runs
// it (its lock row is there: the desk lets go on closing or leaving the lot),
// or it has bids. Empty when neither; a failed query refuses too.
static QString liveRefusal(TDM &dm, int lotId, QString *error)
{
    QVariant desk;
    QVariant bids;
    // If either query fails, the refusal is the delete-error text, so an unreadable lock or bid
    // count never lets a delete through.
    if (!dm.scalar(QStringLiteral("Select Desk from TLotLock where ResID=?"), {lotId}, &desk, error)
        || !dm.scalar(QStringLiteral("Select count(*) from TSaleDetailed where ResID=?"), {lotId}, &bids, error))
        return kDeleteError;
    // A non-null Desk value names the desk in the refusal.
    if (!desk.isNull())
        return QStringLiteral("该拍品正由 %1 在现场竞价，不能删除！").arg(desk.toString());
    if (bids.toInt() > 0)
        return QStringLiteral("该拍品已经有竞价记录，不能删除！");
    return QString();
}

// A pre-check for the window that uses deleteLot's rules outside any transaction; deleteLot checks
// again when it deletes.
QString deleteRefusal(TDM &dm, int lotId)
{
    // The engine's error is dropped here, and a failed read returns the read-error text.
    const auto lot = readLot(dm, lotId, nullptr);
    if (!lot)
        return kReadError;
    if (lot->saleStu != LotCodes::Waiting)
        return QStringLiteral("选定拍品已经交易结束，不能删除！");
    return liveRefusal(dm, lotId, nullptr);
}

Result deleteLot(TDM &dm, int lotId)
{
    QString error;
    QStringList files;
    {
        DbTransaction t(dm);
        const auto lot = readLot(dm, lotId, &error);
        if (!lot)
            return failed(kDeleteError, error);
        if (lot->saleStu != LotCodes::Waiting)
            return failed(QStringLiteral("选定拍品已经交易结束，不能删除！"), QString());
        // Bids and a desk running the lot are checked inside the delete's
        // transaction: a desk may have started the lot since the list was read.
        if (const QString busy = liveRefusal(dm, lotId, &error); !busy.isEmpty())
            return failed(busy, error);
        // The file names are collected before the rows go, because afterwards nothing points at
        // them.
        auto q = dm.select(QStringLiteral("Select FileName from TResFJ where MainID=?"), {lotId}, &error);
        if (!q)
            return failed(kDeleteError, error);
        while (q->next()) {
            // Only a bare name in the attachment folder is ever deleted.
            const QString name = QFileInfo(q->value(0).toString()).fileName();
            // fileName() drops any folder part, so "a/b.jpg" gives "b.jpg"; empty names, "." and
            // ".." are skipped.
            if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
                files << attachmentFolder() + name;
        }
        // The steps run in this order: attachment rows, parameter rows, then every later lot of
        // the announcement moves down one number, then the lot itself. Deleting number 3 of 5
        // turns 4 and 5 into 3 and 4.
        if (!dm.exec(QStringLiteral("Delete from TResFJ where MainID=?"), {lotId}, &error)
            || !dm.exec(QStringLiteral("Delete from TResPara where ResID=?"), {lotId}, &error)
            || !dm.exec(QStringLiteral("Update TRes Set PMSort=PMSort-1 where PMSort>? and PubID=?"),
                        {lot->pmSort, lot->pubId}, &error)
            || !dm.exec(QStringLiteral("Delete from TRes where ID=?"), {lotId}, &error))
            return failed(kDeleteError, error);
        if (!t.commit())
            return failed(kDeleteError, dm.lastError());
    }
    // The files go only once the rows are gone for good: a failed delete must
    // not leave a lot whose pictures are missing.
    for (const QString &f : files)
        QFile::remove(f);
    Result r;
    r.ok = true;
    r.changed = true;
    return r;
}

QString moveRefusal(TDM &dm, int lotId)
{
    const auto lot = readLot(dm, lotId, nullptr);
    if (!lot)
        return kReadError;
    if (lot->saleStu != LotCodes::Waiting)
        return QStringLiteral("该拍品已经交易，不能调整！");
    // Any registration for the lot blocks the move, and a count that cannot be read gives the
    // read-error text.
    auto q = dm.select(QStringLiteral("Select Count(*) from TRegisterResDetail where ResID=?"), {lotId});
    if (!q || !q->next())
        return kReadError;
    if (q->value(0).toInt() > 0)
        return QStringLiteral("该拍品已经有报名记录，不能调整！");
    return QString();
}

Result moveToPub(TDM &dm, int lotId, int targetPubId)
{
    // The refusal is checked before the write, and the update also requires SaleStu=0 when it
    // runs.
    const QString refusal = moveRefusal(dm, lotId);
    if (!refusal.isEmpty())
        return failed(refusal, QString());
    QString error;
    int rows = 0;
    if (!dm.exec(QStringLiteral("Update TRes Set PubID=? where ID=? and SaleStu=0"), {targetPubId, lotId}, &error,
                 &rows))
        return failed(kMoveError, error);
    Result r;
    r.ok = true;
    // changed is false when no row matched, for example when the lot's state changed after the
    // check.
    r.changed = rows == 1;
    return r;
}

std::optional<int> nextPMSort(TDM &dm, int pubId, QString *error)
{
    auto q = dm.select(QStringLiteral("Select Max(PMSort) from TRes where PubID=?"), {pubId}, error);
    if (!q)
        return std::nullopt;
    // Max over no rows gives one NULL row, so an empty announcement starts at 1; a highest number
    // of 7 gives 8.
    if (!q->next() || q->value(0).isNull())
        return 1;
    return q->value(0).toInt() + 1;
}

} // namespace LotStore
