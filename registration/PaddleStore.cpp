/*
 * Manages the paddle-number pool in table THP, with queries and grid columns for the management
 * list, the free-number picker and a lot's paddle grid. It also parses typed numbers, loads and
 * saves one paddle, guards its delete against registrations, and checks whether a paddle may bid
 * on a lot. Every read and write goes through the TDM passed in. Failures come back as message
 * texts from the msg functions rather than as exceptions. The local count helper turns a count(*)
 * query into a number or nullopt for save, remove and mayBid.
 */
#include "registration/PaddleStore.h"

#include "app/TDM.h"

#include <QSqlRecord>

namespace {

// The table name used by save's insert and update; the queries spell THP in their own text.
const QString kTable = QStringLiteral("THP");

// count(*) of a query; nullopt when it cannot be read.
std::optional<int> count(TDM &dm, const QString &sql, const QVariantList &params, QString *error = nullptr)
{
    auto q = dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    // A count(*) without grouping always yields one row, so no row means the read went wrong, and
    // the engine's last error is copied out.
    if (!q->next()) {
        if (error)
            *error = dm.lastError();
        return std::nullopt;
    }
    return q->value(0).toInt();
}

} // namespace

namespace PaddleStore {

QString msgReadFailed() { return QStringLiteral("读取数据发生错误！"); }
QString msgDbReadFailed() { return QStringLiteral("读取数据库发生错误！"); }
QString msgNoNumber() { return QStringLiteral("请输入竞价牌号！"); }
QString msgNotANumber() { return QStringLiteral("竞价牌号只能由数字组成，不能含有字母或其他字符！"); }
QString msgOutOfRange() { return QStringLiteral("竞价牌号必须在1到999之间！"); }
QString msgDuplicate() { return QStringLiteral("可能竞价牌号输入重复，请检查是否该牌号已经存在！"); }
QString msgNoRowsToEdit() { return QStringLiteral("没有资料可查看/修改！"); }
QString msgNoRowsToDelete() { return QStringLiteral("没有可删除的信息！"); }
QString msgConfirmDelete(int hpCode)
{
    return QStringLiteral("您确认删除选定牌号信息[") + QString::number(hpCode) + QStringLiteral("]吗？");
}
QString msgUsedByRegistration()
{
    return QStringLiteral("选定牌号资料已经在报名中使用，不能删除，但可以修改启用状态！");
}
// msgCountFailed is what remove returns when one of its reads fails, not only the count.
QString msgCountFailed() { return QStringLiteral("删除资料发生错误!"); }
QString msgDeleteFailed() { return QStringLiteral("可能该信息已经被使用，不能删除！"); }
QString msgNotRegisteredForLot()
{
    return QStringLiteral("请输入正确的竞价牌号，输入的牌号不在对应拍品报名人之列！");
}
QString msgNotInPool() { return QStringLiteral("请输入正确的竞价牌号，输入的牌号未在基本信息中登记！"); }

QStringList useStuCaptions()
{
    return {QStringLiteral("停用"), QStringLiteral("启用")};
}

QList<GridColumn> listColumns()
{
    GridColumn code = GridColumn::number(QStringLiteral("HPCode"), QStringLiteral("号牌编码"), QStringLiteral("0"));
    code.align = Qt::AlignCenter;
    return {GridColumn::hiddenField(QStringLiteral("ID")), code,
            GridColumn::coded(QStringLiteral("UseStu"), QStringLiteral("启用状态"), useStuCaptions())};
}

Query manageQuery()
{
    return {QStringLiteral("select * from THP Order by HPCode"), {}};
}

Query pickerQuery(int pubId)
{
    // A registration saved without a number must not hide every paddle: NOT IN
    // over a list holding NULL is never true.
    return {QStringLiteral("select * from THP where UseStu=1 and HPCode not in "
                           "(Select HPCode from TRegisterMain where PubID=? and HPCode is not null) "
                           "Order by HPCode"),
            {pubId}};
}

std::optional<QList<int>> freePaddles(TDM &dm, int pubId, QString *error)
{
    // Uses the picker's own SQL so the numbers match the picker list, in HPCode order.
    const Query q = pickerQuery(pubId);
    auto rows = dm.select(q.sql, q.params, error);
    if (!rows)
        return std::nullopt;
    QList<int> codes;
    while (rows->next())
        codes << rows->value(QStringLiteral("HPCode")).toInt();
    return codes;
}

std::optional<int> parseHPCode(const QString &text, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<int> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refuse(msgNoNumber());
    // Checking each character refuses signs and inner spaces that toInt would accept or stop on:
    // "-5" and "1 2" both give msgNotANumber.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return refuse(msgNotANumber());
    bool ok = false;
    const int value = t.toInt(&ok);
    // Leading zeros are accepted, so "007" gives 7, while "0" or "000" counts as no number at all.
    if (ok && value == 0)
        return refuse(msgNoNumber());
    // A digit string too long for int makes toInt fail, and that is reported as out of range, e.g.
    // "99999999999".
    if (!ok || value < kMinCode || value > kMaxCode)
        return refuse(msgOutOfRange());
    return value;
}

std::optional<Paddle> load(TDM &dm, int id, QString *error)
{
    auto q = dm.select(QStringLiteral("select * from THP where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    Paddle p;
    // A missing row is not an error: the default Paddle (ID -1, number 0, in use) comes back for
    // the editor to fill.
    if (!q->next())
        return p;
    const QSqlRecord r = q->record();
    p.id = r.value(QStringLiteral("ID")).toInt();
    p.hpCode = r.value(QStringLiteral("HPCode")).toInt();
    // Any nonzero UseStu reads as 1, so the value can index useStuCaptions.
    p.useStu = r.value(QStringLiteral("UseStu")).toInt() == 0 ? 0 : 1;
    return p;
}

SaveResult save(TDM &dm, Paddle &paddle)
{
    SaveResult res;
    // Zero is tested apart from the range so an unset number gets msgNoNumber rather than
    // msgOutOfRange.
    if (paddle.hpCode == 0) {
        res.message = msgNoNumber();
        return res;
    }
    if (paddle.hpCode < kMinCode || paddle.hpCode > kMaxCode) {
        res.message = msgOutOfRange();
        return res;
    }
    // The unique index refuses a taken number anyway; asking first keeps the
    // answer the same whatever the engine's error text says.
    const auto taken = count(dm, QStringLiteral("select count(*) from THP where HPCode=? and ID<>?"),
                             {paddle.hpCode, paddle.id}, &res.detail);
    // ID<>? leaves the paddle's own row out, so saving it with its current number passes; a new
    // paddle's -1 matches no row. When the count cannot be read, res.detail holds the engine text.
    if (!taken || *taken > 0) {
        res.message = msgDuplicate();
        return res;
    }
    // UseStu is written as 0 or 1 whatever the struct holds.
    const TDM::Values values{{QStringLiteral("HPCode"), paddle.hpCode},
                             {QStringLiteral("UseStu"), paddle.useStu == 0 ? 0 : 1}};
    if (paddle.id < 0) {
        // insert gives the new row's ID or a negative value; paddle.id is set only on success, so
        // a failed save can be retried as an insert.
        const int id = dm.insert(kTable, values, &res.detail);
        if (id < 0) {
            res.message = msgDuplicate();
            return res;
        }
        paddle.id = id;
    } else if (!dm.update(kTable, paddle.id, values, &res.detail)) {
        res.message = msgDuplicate();
    }
    return res;
}

QString remove(TDM &dm, int id)
{
    // The number is read first because registrations refer to paddles by HPCode, not by ID.
    auto q = dm.select(QStringLiteral("select HPCode from THP where ID=?"), {id});
    if (!q)
        return msgCountFailed();
    if (!q->next())
        return msgDeleteFailed();
    const int code = q->value(0).toInt();
    // No PubID in the condition: a registration of any announcement holding the number blocks the
    // delete.
    const auto used = count(dm, QStringLiteral("Select count(*) from TRegisterMain where HPCode=?"), {code});
    if (!used)
        return msgCountFailed();
    if (*used > 0)
        return msgUsedByRegistration();
    // A registration another desk saves between the count and the delete
    // keeps the number too.
    int removed = 0;
    // The not exists guard repeats the check inside the delete itself, so the earlier count only
    // chooses the message.
    if (!dm.exec(QStringLiteral("delete from THP where ID=? and not exists "
                                "(select 1 from TRegisterMain where TRegisterMain.HPCode=THP.HPCode)"),
                 {id}, nullptr, &removed))
        return msgDeleteFailed();
    // No row removed means the row vanished or a registration took the number meanwhile; a recount
    // picks the message, and a failed recount falls back to msgDeleteFailed.
    if (removed == 0) {
        const auto usedNow = count(dm, QStringLiteral("Select count(*) from TRegisterMain where HPCode=?"), {code});
        return usedNow && *usedNow > 0 ? msgUsedByRegistration() : msgDeleteFailed();
    }
    return {};
}

Query RreadyHPList(int pubId, int lotId)
{
    // AllPP=1 registrations appear for every lot; DVPName is NULL when the bidder row no longer
    // exists.
    return {QStringLiteral("select TRegisterMain.HPCode,(Select Name from TBuy where ID=TRegisterMain.DvpID) as DVPName "
                           "from TRegisterMain where PubID=? and (AllPP=1 Or ID in "
                           "(Select MainID from TRegisterResDetail where ResID=?)) Order by HPCode"),
            {pubId, lotId}};
}

QList<GridColumn> lotPaddleColumns()
{
    GridColumn code = GridColumn::number(QStringLiteral("HPCode"), QStringLiteral("参与竞价号牌"), QStringLiteral("0"));
    code.align = Qt::AlignCenter;
    return {code, GridColumn::text(QStringLiteral("DVPName"), QStringLiteral("竞价人名称"))};
}

bool mayBid(TDM &dm, int pubId, int lotId, int hpCode, QString *error)
{
    // Forwards with unregisteredAllowed false, so the registration rule always applies.
    return mayBid(dm, pubId, lotId, hpCode, false, error);
}

bool mayBid(TDM &dm, int pubId, int lotId, int hpCode, bool unregisteredAllowed, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The registration test runs first. Example: paddle 12 held by an AllPP=0 registration listing
    // lot 5 passes for lot 5 and gets msgNotRegisteredForLot for lot 6.
    if (!unregisteredAllowed) {
        const auto registered =
            count(dm,
                  QStringLiteral("select count(*) from TRegisterMain where PubID=? and HPCode=? and (AllPP=1 Or ID in "
                                 "(Select MainID from TRegisterResDetail where ResID=?))"),
                  {pubId, hpCode, lotId});
        if (!registered)
            return refuse(msgDbReadFailed());
        if (*registered == 0)
            return refuse(msgNotRegisteredForLot());
    }
    // Pool membership ignores UseStu, so a paddle marked 停用 still passes; both read failures give
    // msgDbReadFailed.
    const auto inPool = count(dm, QStringLiteral("select count(*) from THP where HPCode=?"), {hpCode});
    if (!inPool)
        return refuse(msgDbReadFailed());
    if (*inPool == 0)
        return refuse(msgNotInPool());
    return true;
}

} // namespace PaddleStore
