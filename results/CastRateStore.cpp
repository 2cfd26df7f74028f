/*
 * Reads and writes the fee-bracket table for the fee windows. listQuery and list fetch the
 * brackets of one type and market kind in ID order, and load fetches one. parse turns typed text
 * into a bracket, save inserts or updates it, and remove deletes it. The open upper bound is
 * stored as Fees::NoUpperBound and shown as the infinity sign, both by the list query and by
 * boundText; parse maps the sign back. Bounds are parsed as 64-bit numbers and must fit a
 * non-negative 32-bit column before they are written.
 */
#include "results/CastRateStore.h"

#include "app/TDM.h"
#include "app/TextUtil.h"

#include <QSqlRecord>

#include <limits>

namespace CastRateStore {

namespace {

const QString kTable = QStringLiteral("TCastRate");
const QChar kInfinity(0x221E); // "∞"

// A cleaned bound field as a 64-bit number; anything that is not one is
// taken as too large to store (the field takes digits only).
std::optional<qint64> bound(const QString &text)
{
    bool ok = false;
    // Text that cannot be read as a qint64, including a value beyond its range, gives nullopt.
    const qint64 v = NormalizeNumberText(text).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool fitsColumn(const std::optional<qint64> &v)
{
    // Accepts 0 to 2147483647 only; nullopt and negative values fail. Example: 3000000000 parses
    // as a qint64 but is refused here.
    return v && *v >= 0 && *v <= std::numeric_limits<qint32>::max();
}

} // namespace

QString msgReadFailed() { return QStringLiteral("读取数据发生错误！"); }
QString msgBoundsOrder() { return QStringLiteral("上限必须大于下限"); }
QString msgRateRequired() { return QStringLiteral("收费比例数据必须是一个大于0小于100的数值!"); }
QString msgBoundTooLarge()
{
    return QStringLiteral("费用上限和下限不能大于2147483647万元，没有上限请使用“∞”！");
}
QString msgSaveFailed() { return QStringLiteral("编码必须是唯一的！"); }
QString msgNoRowsToEdit() { return QStringLiteral("没有资料可查看/修改！"); }
QString msgNoRowsToDelete() { return QStringLiteral("没有可删除的信息！"); }
QString msgConfirmDelete() { return QStringLiteral("您确认删除选定信息吗？"); }
QString msgDeleteFailed() { return QStringLiteral("可能该信息已经被使用，不能删除！"); }

QStringList feeTypeCaptions()
{
    return {QStringLiteral("土地"),     QStringLiteral("探矿权"),   QStringLiteral("采矿权"),
            QStringLiteral("房产"),     QStringLiteral("商铺"),     QStringLiteral("古玩字画"),
            QStringLiteral("珠宝奇珍"), QStringLiteral("艺术品"),   QStringLiteral("生产资源"),
            QStringLiteral("废旧物品"), QStringLiteral("机动车"),   QStringLiteral("企业产权"),
            QStringLiteral("知识产权"), QStringLiteral("其它")};
}

QList<GridColumn> listColumns()
{
    GridColumn tl = GridColumn::number(QStringLiteral("TLCust"), QStringLiteral("图录费比例(%)"), QStringLiteral("0.00"));
    tl.hidden = true;
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::number(QStringLiteral("MinMoney"), QStringLiteral(">= 金额下限(万元)"), QStringLiteral("0")),
            // The open bound shows as "∞": the query hands the column over as text.
            GridColumn::text(QStringLiteral("MaxMoneyText"), QStringLiteral("< 金额上限(万元)")),
            GridColumn::number(QStringLiteral("Rate"), QStringLiteral("竞买方收费比例(%)"), QStringLiteral("0.00")),
            GridColumn::number(QStringLiteral("RateZR"), QStringLiteral("委托方收费比例(%)"), QStringLiteral("0.00")),
            GridColumn::number(QStringLiteral("BXCust"), QStringLiteral("保险费比例(%)"), QStringLiteral("0.00")),
            GridColumn::number(QStringLiteral("OtherCust"), QStringLiteral("其他费比例(%)"), QStringLiteral("0.00")),
            tl};
}

Query listQuery(int resType, int marketType)
{
    // The parameters fill the placeholders in order: the sentinel and the sign for the CASE, then
    // type and market. A bracket whose MaxMoney equals the sentinel shows the sign; any other
    // shows its number as text.
    return {QStringLiteral("select ID, MinMoney, MaxMoney, "
                           "case when MaxMoney=? then ? else cast(MaxMoney as varchar(20)) end as MaxMoneyText, "
                           "Rate, RateZR, BXCust, TLCust, OtherCust from TCastRate "
                           "where ResType=? and MarketType=? Order by ID"),
            {Fees::NoUpperBound, QString(kInfinity), resType, marketType}};
}

std::optional<QVector<Fees::Bracket>> list(TDM &dm, int resType, int marketType, QString *error)
{
    auto q = dm.select(QStringLiteral("select * from TCastRate where ResType=? and MarketType=? Order by ID"),
                       {resType, marketType}, error);
    if (!q)
        return std::nullopt;
    QVector<Fees::Bracket> out;
    while (q->next())
        out << Fees::bracketFromRecord(q->record());
    return out;
}

std::optional<Fees::Bracket> load(TDM &dm, int id, bool *failed, QString *error)
{
    // Three outcomes: a bracket; nullopt with *failed false when no row has this ID; nullopt with
    // *failed true when the query fails.
    if (failed)
        *failed = false;
    auto q = dm.select(QStringLiteral("select * from TCastRate where ID=?"), {id}, error);
    if (!q) {
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    if (!q->next())
        return std::nullopt;
    return Fees::bracketFromRecord(q->record());
}

QString boundText(qint64 value)
{
    return value == Fees::NoUpperBound ? QString(kInfinity) : QString::number(value);
}

QString parse(const Entry &entry, Fees::Bracket &bracket)
{
    // Only the upper bound may be open. A sign typed as the lower bound does not parse, so once
    // the rate passes it is refused as too large.
    const bool open = entry.maxMoney.trimmed().startsWith(kInfinity);
    const auto lower = bound(entry.minMoney);
    const auto upper = open ? std::optional<qint64>(Fees::NoUpperBound) : bound(entry.maxMoney);
    // The order check needs both numbers; if either failed to parse, the size check below refuses
    // it instead. Example: 100 and 100 are refused, because the upper bound must be strictly
    // greater.
    if (!open && lower && upper && !(*lower < *upper))
        return msgBoundsOrder();
    const double rate = NormalizeNumberText(entry.rate).toDouble();
    if (rate == 0)
        return msgRateRequired();
    // The columns are 32-bit while the fields take ten digits.
    if (!fitsColumn(lower) || !fitsColumn(upper))
        return msgBoundTooLarge();
    // Both optionals hold values here, because fitsColumn refuses nullopt.
    bracket.minMoney = int(*lower);
    bracket.maxMoney = int(*upper);
    bracket.rate = rate;
    // These rates are not checked; text that does not parse is stored as 0.
    bracket.rateZR = NormalizeNumberText(entry.rateZR).toDouble();
    bracket.bxCust = NormalizeNumberText(entry.bxCust).toDouble();
    bracket.otherCust = NormalizeNumberText(entry.otherCust).toDouble();
    return {};
}

bool save(TDM &dm, Fees::Bracket &bracket, QString *error)
{
    // resType and marketType are taken from the bracket as the caller set them; parse does not
    // touch them.
    const TDM::Values values{{QStringLiteral("ResType"), bracket.resType},
                             {QStringLiteral("MarketType"), bracket.marketType},
                             {QStringLiteral("MinMoney"), bracket.minMoney},
                             {QStringLiteral("MaxMoney"), bracket.maxMoney},
                             {QStringLiteral("Rate"), bracket.rate},
                             {QStringLiteral("RateZR"), bracket.rateZR},
                             {QStringLiteral("BXCust"), bracket.bxCust},
                             {QStringLiteral("OtherCust"), bracket.otherCust}};
    if (bracket.id < 0) {
        const int id = dm.insert(kTable, values, error);
        if (id < 0)
            return false;
        // The new ID is written back, so a second save of the same bracket updates it instead of
        // appending another.
        bracket.id = id;
        return true;
    }
    return dm.update(kTable, bracket.id, values, error);
}

bool remove(TDM &dm, int id, QString *error)
{
    return dm.execOnRow(QStringLiteral("delete from TCastRate where ID=?"), {id}, error);
}

std::optional<qint64> maxUpperBound(TDM &dm, int resType, int marketType)
{
    auto q = dm.select(QStringLiteral("Select Max(MaxMoney) from TCastRate where ResType=? and MarketType=?"),
                       {resType, marketType});
    if (!q || !q->next())
        return std::nullopt;
    // A type with no brackets gives a null MAX, read as 0; nullopt only when the query fails or
    // returns no row.
    return q->value(0).isNull() ? 0 : q->value(0).toLongLong();
}

} // namespace CastRateStore
