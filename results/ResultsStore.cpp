/*
 * Serves the deal-results window. listQuery builds the filtered list SQL with its parameters, the
 * column functions describe the two grids, and buttonsFor decides which actions a result allows.
 * giveUp and restore move a result between deal and given-up through changeSaleType, which
 * rechecks the stored state, updates the lot's state and writes an audit row in one transaction.
 * readAmounts, computeFees and saveAmounts correct a deal's amounts, keeping the old and new
 * values in an audit row.
 */
#include "results/ResultsStore.h"

#include "app/AuditTrail.h"
#include "app/Money.h"
#include "app/SqlUtil.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "bidding/Fees.h"
#include "catalogue/LotCodes.h"

#include <QSqlQuery>
#include <QVariant>

namespace ResultsStore {

QStringList resultCaptions()
{
    // The caption at index i belongs to SaleType i+1; listQuery and changeSaleType both rely on
    // this offset.
    return {QStringLiteral("成交"), QStringLiteral("流拍"), QStringLiteral("放弃成交"), QStringLiteral("全部")};
}

Query listQuery(const Filter &filter)
{
    Query q;
    q.sql = QStringLiteral(
        // The row's own DvpName column is left out: DvpName is the buyer's
        // current name, and two columns of one name would hide one another.
        "select ID, BillID, PubID, PMSort, ResID, ResCode, ResTYpe, SaleType, DvpID, HpCode, Qty, Price, Total, "
        "OcrTime, SaleYear, SaleMonth, SaleQuarter, DVPCustRate, DVPCustTotal, PRVCustRate, PRVCustTotal, BXCust, "
        "TLCust, OtherCust,(Select PubCode from TPubMain where ID=TSaleSuccess.PubID) as PubCode,"
        "(Select Name from TBuy where ID=TSaleSuccess.DvpID) as DvpName, "
        "(Select ResName from TRes where ID=TSaleSuccess.ResID) as ResName, "
        "(Select Unit from TRes where ID=TSaleSuccess.ResID) as Unit  from TSaleSuccess "
        "where OcrTime>=? and OcrTime<?");
    // The end date becomes exclusive at the midnight after it, so a range of one day covers all of
    // that day. Example: an end date of the 5th gives OcrTime < the 6th at 00:00.
    q.params << QDateTime(filter.from, QTime(0, 0)) << QDateTime(filter.to.addDays(1), QTime(0, 0));
    // A type or result outside the real codes, such as the "all" entry, adds no condition.
    if (filter.resType >= 0 && filter.resType < LotCodes::AllTypes) {
        q.sql += QStringLiteral(" and ResTYpe=?");
        q.params << filter.resType;
    }
    if (filter.result >= 0 && filter.result < AllResults) {
        q.sql += QStringLiteral(" and SaleType=?");
        // The filter holds the caption index, and SaleType is one higher.
        q.params << filter.result + 1;
    }
    const QString bidder = filter.bidderText.trimmed();
    if (!bidder.isEmpty()) {
        // One typed text matches either the buyer's name or code; each LIKE takes its own copy of
        // the parameter.
        q.sql += QStringLiteral(" and DvpID in (Select ID from TBuy where ") + likeCondition(QStringLiteral("Name"))
                 + QStringLiteral(" Or ") + likeCondition(QStringLiteral("Code")) + QStringLiteral(")");
        q.params << likeContains(bidder) << likeContains(bidder);
    }
    const QString lot = filter.lotText.trimmed();
    if (!lot.isEmpty()) {
        // Matches either the lot code stored on the row or the name of the lot in TRes.
        q.sql += QStringLiteral(" and (") + likeCondition(QStringLiteral("ResCode"))
                 + QStringLiteral(" or ResID in (Select ID from TRes where ") + likeCondition(QStringLiteral("ResName"))
                 + QStringLiteral("))");
        q.params << likeContains(lot) << likeContains(lot);
    }
    q.sql += QStringLiteral(" Order by ID desc");
    return q;
}

Query bidsQuery(int pubId, int resId)
{
    return {QStringLiteral("Select * from TSaleDetailed where PubID=? And ResID=? Order by OcrOrder Desc"),
            {pubId, resId}};
}

QList<GridColumn> dealColumns()
{
    using F = GridColumn::Footer;
    const QString wan = QStringLiteral("0.0000");
    const QString yuan = QStringLiteral("0.00");
    return {
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::text(QStringLiteral("BillID"), QStringLiteral("成交单号"), 110).withFooter(F::Text, QStringLiteral("合计")),
        GridColumn::text(QStringLiteral("PubCode"), QStringLiteral("公告/批次"), 100),
        GridColumn::number(QStringLiteral("PMSort"), QStringLiteral("交易序号"), QStringLiteral("0"), 60),
        GridColumn::coded(QStringLiteral("ResTYpe"), QStringLiteral("拍品类型"), LotCodes::lotTypeCaptions(), 80),
        GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码"), 100).withFooter(F::Count, QStringLiteral("0条")),
        GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称"), 160),
        GridColumn::number(QStringLiteral("Qty"), QStringLiteral("数量"), wan, 80),
        GridColumn::text(QStringLiteral("Unit"), QStringLiteral("单位"), 50),
        GridColumn::coded(QStringLiteral("SaleType"), QStringLiteral("交易结果"),
                          {QString(), QStringLiteral("成交"), QStringLiteral("流拍"), QStringLiteral("放弃")}, 60),
        GridColumn::number(QStringLiteral("HpCode"), QStringLiteral("成交|号牌"), QStringLiteral("0"), 50),
        GridColumn::text(QStringLiteral("DvpName"), QStringLiteral("成交|竞买人"), 100),
        GridColumn::number(QStringLiteral("Price"), QStringLiteral("成交|单价(万)"), wan, 90),
        GridColumn::number(QStringLiteral("Total"), QStringLiteral("成交|总价(万)"), wan, 100).withFooter(F::Sum, wan),
        GridColumn::number(QStringLiteral("DVPCustTotal"), QStringLiteral("服务费(元)|竞买人"), yuan, 90)
            .withFooter(F::Sum, yuan),
        GridColumn::number(QStringLiteral("PRVCustTotal"), QStringLiteral("服务费(元)|提供方"), yuan, 90)
            .withFooter(F::Sum, yuan),
        GridColumn::number(QStringLiteral("OcrTime"), QStringLiteral("成交时间"), QStringLiteral("yyyy-MM-dd"), 90),
    };
}

QList<GridColumn> bidColumns()
{
    const QString wan = QStringLiteral("0.0000");
    return {
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::number(QStringLiteral("OcrOrder"), QStringLiteral("竞价序号"), QStringLiteral("0"), 60),
        GridColumn::number(QStringLiteral("HPCode"), QStringLiteral("竞价牌号"), QStringLiteral("0"), 60),
        GridColumn::number(QStringLiteral("Total"), QStringLiteral("竟拍总价(万元)"), wan, 110),
        GridColumn::number(QStringLiteral("Price"), QStringLiteral("竟拍单价(万)"), wan, 100),
        GridColumn::number(QStringLiteral("OcrTime"), QStringLiteral("竞价时间"), QStringLiteral("yyyy-MM-dd hh:mm:ss"),
                           140),
        GridColumn::number(QStringLiteral("JPTimes"), QStringLiteral("举牌次数"), QStringLiteral("0"), 60),
        GridColumn::text(QStringLiteral("ZCR"), QStringLiteral("主持人"), 70),
        GridColumn::text(QStringLiteral("JDR"), QStringLiteral("监督人"), 70),
        GridColumn::text(QStringLiteral("JDJG"), QStringLiteral("监督机构"), 100),
    };
}

Buttons buttonsFor(int saleType)
{
    Buttons b;
    // Confirmation, check and fee bill are offered for a deal only. Give-up serves both a deal and
    // a given-up result, with its caption switching to restore for the latter. Example: a
    // passed-in lot gets no buttons.
    b.confirmation = b.check = b.feeBill = saleType == Deal;
    b.giveUp = saleType == Deal || saleType == GivenUp;
    b.giveUpCaption = saleType == GivenUp ? QStringLiteral("恢复成交") : QStringLiteral("放弃成交");
    return b;
}

QString giveUpQuestion()
{
    return QStringLiteral("您确认选定成交记录放弃成交吗？") + QLatin1Char('\n')
           + QStringLiteral("放弃成交后，将不能再做服务费调整打印，成交确认书打印等操作！");
}

QString restoreQuestion()
{
    return QStringLiteral("您确认选定成交记录恢复成交吗？");
}

namespace {

const QString kUpdateFailed = QStringLiteral("更新数据发生错误，更新失败！");

Result failed(const QString &message, const QString &error)
{
    return {false, message, error};
}

struct DealRow
{
    int saleType = 0;
    int pubId = -1;
    int resId = -1;
    QString billId;
};

std::optional<DealRow> dealRow(TDM &dm, int dealId, QString *error)
{
    auto q = dm.select(QStringLiteral("Select SaleType, PubID, ResID, BillID from TSaleSuccess where ID=?"), {dealId},
                       error);
    if (!q)
        return std::nullopt;
    // A missing row is reported through *error as well, so callers have one failure path.
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    return DealRow{q->value(0).toInt(), q->value(1).toInt(), q->value(2).toInt(), q->value(3).toString()};
}

// Moves a result between deal and given-up with its lot's state, in one
// transaction with its audit row.
Result changeSaleType(TDM &dm, int dealId, int from, int to, int lotState, const QString &action)
{
    QString error;
    // Opened before the read, so the state check and the updates share one transaction; every
    // early return below happens before commit.
    DbTransaction tx(dm);
    const auto row = dealRow(dm, dealId, &error);
    if (!row)
        return failed(kUpdateFailed, error);
    // The result may have changed since the list was read; an action based on the old state is
    // refused instead of applied.
    if (row->saleType != from)
        return failed(kUpdateFailed, QStringLiteral("result is no longer in the state shown"));
    if (to == Deal) {
        // A result that cannot be counted may be a later sale of the lot: no restore then either.
        QVariant later;
        // Example: restoring deal 40 of lot 7 is refused if any row for lot 7 has an ID above 40.
        if (!dm.scalar(QStringLiteral("Select count(*) from TSaleSuccess where ResID=? and ID>?"), {row->resId, dealId},
                       &later, &error))
            return failed(kUpdateFailed, error);
        if (later.toInt() > 0)
            return failed(QStringLiteral("该拍品放弃成交后已再次拍卖，不能恢复这条成交记录！"), QString());
    }
    // The steps run in order and stop at the first failure, with commit last, so nothing is
    // committed unless both updates and the audit row succeed. The audit texts are the result
    // captions (SaleType minus one as the index) followed by the bill number.
    if (!dm.execOnRow(QStringLiteral("Update TSaleSuccess Set SaleType=? where ID=?"), {to, dealId}, &error)
        || !dm.execOnRow(QStringLiteral("Update TRes Set SaleStu=? where ID=?"), {lotState, row->resId}, &error)
        || !AuditTrail::write(dm, row->pubId, row->resId, action,
                              resultCaptions().value(from - 1) + QLatin1Char(' ') + row->billId,
                              resultCaptions().value(to - 1) + QLatin1Char(' ') + row->billId, &error)
        || !tx.commit()) {
        // A step may fail without filling error; the database's last error is used then.
        if (error.isEmpty())
            error = dm.lastError();
        return failed(kUpdateFailed, error);
    }
    return {true, QString(), QString()};
}

QString amountsText(const Amounts &a)
{
    // The total is shown with four decimals, as in the grid's ten-thousands columns; the fees with
    // two, as in its yuan columns.
    return QStringLiteral("总价%1万 竞买人佣金%2 委托方佣金%3 保险费%4 图录费%5 其他费%6")
        .arg(QString::number(a.total, 'f', 4), QString::number(a.buyerFee, 'f', 2),
             QString::number(a.consignorFee, 'f', 2), QString::number(a.insurance, 'f', 2),
             QString::number(a.catalogue, 'f', 2), QString::number(a.other, 'f', 2));
}

} // namespace

Result giveUp(TDM &dm, int dealId)
{
    // Giving up puts the lot back to waiting; restoring marks it sold again.
    return changeSaleType(dm, dealId, Deal, GivenUp, LotCodes::Waiting, QStringLiteral("放弃成交"));
}

Result restore(TDM &dm, int dealId)
{
    return changeSaleType(dm, dealId, GivenUp, Deal, LotCodes::Sold, QStringLiteral("恢复成交"));
}

std::optional<DealAmounts> readAmounts(TDM &dm, int dealId, QString *error)
{
    // A left join, so a deal whose lot row is missing still reads, with the lot's fixed fee as 0.
    auto q = dm.select(QStringLiteral("Select s.Total, s.DVPCustTotal, s.PRVCustTotal, s.BXCust, s.TLCust, s.OtherCust,"
                                      " s.ResTYpe, s.Qty, s.PubID, s.ResID, r.ServerCust from TSaleSuccess s"
                                      " left join TRes r on r.ID=s.ResID where s.ID=?"),
                       {dealId}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    DealAmounts d;
    d.amounts = {q->value(0).toDouble(), q->value(1).toDouble(), q->value(2).toDouble(),
                 q->value(3).toDouble(), q->value(4).toDouble(), q->value(5).toDouble()};
    d.resType = q->value(6).toInt();
    d.qty = q->value(7).toDouble();
    d.pubId = q->value(8).toInt();
    d.resId = q->value(9).toInt();
    d.lotFixedFee = q->value(10).toDouble();
    return d;
}

std::optional<Amounts> computeFees(TDM &dm, int resType, double total, double lotFixedFee, QString *error)
{
    // The fee style and the default catalogue rate are read from Para() on each call.
    const auto fees =
        Fees::dealFees(dm, resType, total, lotFixedFee, Para().serverCustStyle, Para().defaultTLCust, error);
    if (!fees)
        return std::nullopt;
    // The total passes through unchanged; the five fees are taken from the commission part and the
    // other-fees part of the result.
    return Amounts{total,
                   fees->commission.buyerFee,
                   fees->commission.sellerFee,
                   fees->others.insurance,
                   fees->others.catalogue,
                   fees->others.other};
}

Result saveAmounts(TDM &dm, int dealId, const Amounts &a)
{
    const QString failedText = QStringLiteral("存储数据发生错误！");
    QString error;
    DbTransaction tx(dm);
    // The old amounts are read inside the transaction, both for the audit row and for the
    // quantity.
    const auto old = readAmounts(dm, dealId, &error);
    if (!old)
        return failed(failedText, error);
    // The unit price follows the new total; a quantity of 0 or less makes the price equal to the
    // total. Example: a total of 120 over a quantity of 4 gives a price of 30.
    const double price = old->qty > 0 ? a.total / old->qty : a.total;
    // The fees pass through Money::toFen before storing, while the total and price are stored as
    // given.
    if (!dm.execOnRow(QStringLiteral("Update TSaleSuccess Set Total=?, Price=?, DVPCustTotal=?, PRVCustTotal=?, "
                                     "BXCust=?, TLCust=?, OtherCust=? where ID=?"),
                      {a.total, price, Money::toFen(a.buyerFee), Money::toFen(a.consignorFee),
                       Money::toFen(a.insurance), Money::toFen(a.catalogue), Money::toFen(a.other), dealId},
                      &error)
        || !AuditTrail::write(dm, old->pubId, old->resId, QStringLiteral("核对校正"), amountsText(old->amounts),
                              amountsText(a), &error)
        || !tx.commit()) {
        if (error.isEmpty())
            error = dm.lastError();
        return failed(failedText, error);
    }
    return {true, QString(), QString()};
}

} // namespace ResultsStore
