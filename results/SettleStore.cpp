/*
 * Prepares the settlement of one announcement's deals for either side. partiesQuery lists the
 * buyers (by paddle) or consignors, dealsQuery and readDeals fetch a party's SaleType 1 deals and
 * add the computed price (TotalB) and settlement amount (TotalA), and dealColumns lays them out.
 * paging and pageRows split the rows into statement pages at lot-code boundaries, padToForm fills
 * a page to the form's line count and statementTexts fills the form's header and footer texts.
 * setAmount, setConsignorFees and their wrappers correct stored fees, each inside a transaction
 * with an audit row per changed deal.
 */
#include "results/SettleStore.h"

#include "app/AuditTrail.h"
#include "app/Capitals.h"
#include "app/Money.h"
#include "app/TDM.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace SettleStore {

namespace {

const QString kMoney = QStringLiteral("#,##0.00");

// The deal's fields every list shows; the row's own DvpName is read as the
// fallback for a buyer whose record is gone.
const char *const kDealSelect =
    "select s.ID, s.BillID, s.PubID, s.PMSort, s.ResID, s.ResCode, s.SaleType, s.DvpID, s.HpCode, s.Qty, s.Price,"
    " s.Total, s.OcrTime, s.DVPCustRate, s.DVPCustTotal, s.PRVCustRate, s.PRVCustTotal, s.BXCust, s.TLCust,"
    " s.OtherCust, p.PubCode, coalesce(b.Name, s.DvpName) as DvpName, r.ResName, r.Unit"
    " from TSaleSuccess s"
    " left join TPubMain p on p.ID = s.PubID"
    " left join TBuy b on b.ID = s.DvpID"
    " left join TRes r on r.ID = s.ResID"
    " where s.SaleType=1 and s.PubID=?";

// The message is for the operator and the error is the engine's text.
Result failed(const QString &message, const QString &error)
{
    return {false, message, error};
}

QString amountText(double v)
{
    return Money::f2(v);
}

} // namespace

// Both queries bind only the announcement id.
Query partiesQuery(Side side, int pubId)
{
    if (side == Buyer) {
        // Taken from the deals themselves, so a paddle whose record was
        // removed after the sale still settles.
        return {QStringLiteral("select distinct HpCode as HPCode from TSaleSuccess where PubID=? and SaleType=1 "
                               "Order by HpCode"),
                {pubId}};
    }
    // Consignors are TBuy rows with UserType 1 that supply at least one lot of the announcement,
    // ordered by name.
    return {QStringLiteral("select * from TBuy where UserType=1 and ID in (Select ProvID from TRes where PubID=?) "
                           "Order by Name"),
            {pubId}};
}

// The buyer list has only the paddle column. The consignor list keeps ID hidden because dealsQuery
// filters by it.
QList<GridColumn> partyColumns(Side side)
{
    using F = GridColumn::Footer;
    if (side == Buyer)
        return {GridColumn::number(QStringLiteral("HPCode"), QStringLiteral("号牌"), QStringLiteral("0"))
                    .withFooter(F::Count, QStringLiteral("共0条"))};
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::text(QStringLiteral("Name"), QStringLiteral("委托人")).withFooter(F::Count, QStringLiteral("共0条"))};
}

// Placeholders bind in order: the announcement id first, then the party, which is a paddle for
// Buyer and a consignor ID for Seller.
Query dealsQuery(Side side, int pubId, int party)
{
    Query q{QString::fromLatin1(kDealSelect), {pubId}};
    if (side == Buyer)
        q.sql += QStringLiteral(" and s.HpCode=?");
    else
        q.sql += QStringLiteral(" and s.ResID in (Select ID from TRes where ProvID=?)");
    q.params << party;
    q.sql += QStringLiteral(" Order by s.ResCode, s.ID");
    return q;
}

double priceYuan(const QSqlRecord &deal)
{
    // 万元 with four decimals: whole yuan, shown to the fen.
    return Money::fromUnits(Money::toUnits(deal.value(QStringLiteral("Total")).toDouble() * 10000.0, 2), 2);
}

// Worked in integer fen so the subtractions carry no floating drift.
double settleAmount(Side side, const QSqlRecord &deal)
{
    // Starts from the same rounded price as TotalB, so the two shown columns agree.
    const qint64 price = Money::toUnits(priceYuan(deal), 2);
    auto fen = [&deal](const char *field) {
        return Money::toUnits(deal.value(QString::fromLatin1(field)).toDouble(), 2);
    };
    if (side == Buyer)
        return Money::fromUnits(price + fen("DVPCustTotal"), 2);
    // The consignor receives the price less all four fees, e.g. 100000.00 − 5000.00 − 100.00 −
    // 200.00 − 0 = 94700.00. The buyer pays the price plus only the buyer's commission.
    return Money::fromUnits(price - fen("PRVCustTotal") - fen("BXCust") - fen("TLCust") - fen("OtherCust"), 2);
}

// Each record is copied and gets two computed fields appended: TotalB (the price in yuan) and
// TotalA (what the side pays or receives).
QList<QSqlRecord> withTotals(Side side, const QList<QSqlRecord> &rows)
{
    QList<QSqlRecord> out;
    out.reserve(rows.size());
    for (QSqlRecord r : rows) {
        QSqlField b(QStringLiteral("TotalB"), QMetaType::fromType<double>());
        b.setValue(priceYuan(r));
        QSqlField a(QStringLiteral("TotalA"), QMetaType::fromType<double>());
        a.setValue(settleAmount(side, r));
        r.append(b);
        r.append(a);
        out.append(r);
    }
    // Re-sorted with Qt's string comparison so the row order matches the code comparisons that
    // pageRows uses, whatever the engine's collation. The sort is stable, so deals with the same
    // code keep their ID order.
    std::stable_sort(out.begin(), out.end(), [](const QSqlRecord &x, const QSqlRecord &y) {
        return x.value(QStringLiteral("ResCode")).toString() < y.value(QStringLiteral("ResCode")).toString();
    });
    return out;
}

// nullopt when the select fails, with error passed on to the select; an empty list means the party
// has no deals.
std::optional<QList<QSqlRecord>> readDeals(TDM &dm, Side side, int pubId, int party, QString *error)
{
    const Query q = dealsQuery(side, pubId, party);
    std::optional<QSqlQuery> query = dm.select(q.sql, q.params, error);
    if (!query)
        return std::nullopt;
    QList<QSqlRecord> rows;
    while (query->next())
        rows.append(query->record());
    return withTotals(side, rows);
}

// The visible columns come first in a fixed order, because the Col constants used below and in
// statementTexts index this list by position.
QList<GridColumn> dealColumns(Side side)
{
    using F = GridColumn::Footer;
    auto money = [](const char *field, const QString &caption) {
        GridColumn c = GridColumn::number(QString::fromLatin1(field), caption, kMoney, 96);
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        return c.withFooter(F::Sum, kMoney);
    };
    QList<GridColumn> cols;
    GridColumn buyer = GridColumn::text(QStringLiteral("DvpName"), QStringLiteral("买受人"), 100);
    GridColumn code = GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码"), 90);
    GridColumn name = GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称"), 150);
    if (side == Buyer)
        buyer.withFooter(F::Count, QStringLiteral("共0条"));
    else {
        buyer.hidden = true;
        name.withFooter(F::Count, QStringLiteral("共0条"));
    }
    GridColumn time = GridColumn::number(QStringLiteral("OcrTime"), QStringLiteral("成交时间"),
                                         QStringLiteral("yyyy-MM-dd hh:mm"), 120);
    time.hidden = true;
    // Both sides share the same column positions; only the commission field and the caption of the
    // last money column depend on the side.
    cols << buyer << code << name << money("TotalB", QStringLiteral("成交价")) << time
         << money(side == Buyer ? "DVPCustTotal" : "PRVCustTotal", QStringLiteral("佣金"))
         << money("BXCust", QStringLiteral("应交费用|保险费")) << money("TLCust", QStringLiteral("应交费用|图录费"))
         << money("OtherCust", QStringLiteral("应交费用|其它费"))
         << money("TotalA", side == Buyer ? QStringLiteral("总价") : QStringLiteral("结算金额"));
    // A buyer's statement does not show the insurance, catalogue and other fee columns, which
    // settleAmount leaves out for a buyer.
    if (side == Buyer) {
        for (int i = ColInsurance; i <= ColOther; ++i)
            cols[i].hidden = true;
    }
    // The fields a statement's rows may print, kept without a column.
    for (const char *f : {"ID", "BillID", "HpCode", "Unit", "PubCode"})
        cols << GridColumn::hiddenField(QString::fromLatin1(f));
    // The buyer column is hidden for a consignor, whose statement names the party once instead.
    return cols;
}

// The same line counts as the preprinted forms in reportForm.
int defaultPageSize(Side side)
{
    return side == Buyer ? 21 : 22;
}

// pages is the row count divided by the page size, rounded up, and never less than 1 (a page size
// below 1 counts as 1). Each full page records the ResCode of its last row, e.g. 45 rows at 21 per
// page give 3 pages and break codes from rows 21 and 42; the partial last page has no break code.
Paging paging(const QList<QSqlRecord> &rows, int perPage)
{
    Paging p;
    const int n = int(rows.size());
    const int per = qMax(1, perPage);
    p.pages = qMax(1, (n + per - 1) / per);
    for (int i = per; i <= n; i += per)
        p.breakCodes << rows.at(i - 1).value(QStringLiteral("ResCode")).toString();
    return p;
}

// Selects a page by comparing each row's code with the break codes instead of slicing by position.
// Rows sharing a break code therefore all fall on the earlier page, so a page may hold more or
// fewer rows than the page size.
QList<QSqlRecord> pageRows(const QList<QSqlRecord> &rows, const Paging &paging, int page)
{
    const QStringList &codes = paging.breakCodes;
    // Without a full page there is a single page holding every row.
    if (codes.isEmpty())
        return rows;
    // An out-of-range page number is clamped to the first or last page.
    page = std::clamp(page, 0, int(paging.pages) - 1);
    QList<QSqlRecord> out;
    for (const QSqlRecord &r : rows) {
        const QString code = r.value(QStringLiteral("ResCode")).toString();
        bool in;
        // A row without a lot code is placed on every page.
        if (code.isEmpty())
            in = true;
        else if (page == 0)
            in = code <= codes.at(0);
        else if (page >= codes.size())
            in = code > codes.at(codes.size() - 1);
        else
            in = code > codes.at(page - 1) && code <= codes.at(page);
        if (in)
            out.append(r);
    }
    return out;
}

namespace {
// One amount column of several deals, with an audit row per deal, in one
// transaction. The column is the program's own, never input.
Result setAmount(TDM &dm, const QList<int> &dealIds, const char *column, double typed, const QString &action)
{
    // Every listed deal gets the same amount, rounded to the fen once.
    const double value = Money::toFen(typed); // a fee is stored as charged
    const QString failedText = QStringLiteral("存储数据过程中出现错误！");
    const QString field = QString::fromLatin1(column);
    const QString sql = QStringLiteral("Update TSaleSuccess Set %1=? where ID=?").arg(field);
    QString error;
    // An early return leaves the transaction uncommitted, so a failure on any deal keeps none of
    // the changes.
    DbTransaction tx(dm);
    for (int id : dealIds) {
        const QSqlRecord old = dm.row(QStringLiteral("TSaleSuccess"), id, &error);
        // A deal that cannot be read fails the whole batch.
        if (old.isEmpty())
            return failed(failedText, error);
        // The audit row records the deal's old value of the column and the new value, both as
        // two-decimal text.
        if (!dm.execOnRow(sql, {value, id}, &error)
            || !AuditTrail::write(dm, old.value(QStringLiteral("PubID")).toInt(),
                                  old.value(QStringLiteral("ResID")).toInt(), action,
                                  amountText(old.value(field).toDouble()), amountText(value), &error))
            return failed(failedText, error.isEmpty() ? dm.lastError() : error);
    }
    // Commit happens only after every deal and its audit row succeeded.
    if (!tx.commit())
        return failed(failedText, dm.lastError());
    return {true, {}, {}};
}
} // namespace

// Changes only the buyer's commission of a single deal.
Result setBuyerCommission(TDM &dm, int dealId, double value)
{
    return setAmount(dm, {dealId}, "DVPCustTotal", value, QStringLiteral("调整佣金"));
}

// Sets one catalogue fee on every listed deal, with one audit row per deal.
Result setCatalogueFee(TDM &dm, const QList<int> &dealIds, double value)
{
    return setAmount(dm, dealIds, "TLCust", value, QStringLiteral("批量调整图录费"));
}

namespace {
// The audit text of the four consignor fees, built the same way for the old and the new values.
QString feesText(const ConsignorFees &f)
{
    return QStringLiteral("佣金 %1, 保险费 %2, 图录费 %3, 其他费 %4")
        .arg(amountText(f.commission), amountText(f.insurance), amountText(f.catalogue), amountText(f.other));
}


ConsignorFees feesOf(const QSqlRecord &r)
{
    ConsignorFees f;
    f.commission = r.value(QStringLiteral("PRVCustTotal")).toDouble();
    f.insurance = r.value(QStringLiteral("BXCust")).toDouble();
    f.catalogue = r.value(QStringLiteral("TLCust")).toDouble();
    f.other = r.value(QStringLiteral("OtherCust")).toDouble();
    return f;
}
} // namespace

// nullopt when the deal's row cannot be read.
std::optional<ConsignorFees> readConsignorFees(TDM &dm, int dealId, QString *error)
{
    const QSqlRecord r = dm.row(QStringLiteral("TSaleSuccess"), dealId, error);
    if (r.isEmpty())
        return std::nullopt;
    return feesOf(r);
}

// Replaces all four consignor fees together, so the audit row shows them before and after.
Result setConsignorFees(TDM &dm, int dealId, const ConsignorFees &typed)
{
    // Fees are stored as charged, to the fen.
    ConsignorFees fees;
    // Each fee is rounded to the fen before it is stored and before it is written to the audit
    // row.
    fees.commission = Money::toFen(typed.commission);
    fees.insurance = Money::toFen(typed.insurance);
    fees.catalogue = Money::toFen(typed.catalogue);
    fees.other = Money::toFen(typed.other);
    const QString failedText = QStringLiteral("存储数据发生错误！");
    QString error;
    DbTransaction tx(dm);
    // The old row is read inside the transaction, so the audit's old amounts are the ones the
    // update replaces.
    const QSqlRecord r = dm.row(QStringLiteral("TSaleSuccess"), dealId, &error);
    if (r.isEmpty())
        return failed(failedText, error);
    // The checks run in order, so the first failure skips the rest and leaves nothing committed.
    if (!dm.execOnRow(QStringLiteral("Update TSaleSuccess Set PRVCustTotal=?, BXCust=?, TLCust=?, OtherCust=? where ID=?"),
                      {fees.commission, fees.insurance, fees.catalogue, fees.other, dealId}, &error)
        || !AuditTrail::write(dm, r.value(QStringLiteral("PubID")).toInt(), r.value(QStringLiteral("ResID")).toInt(),
                              QStringLiteral("委托方费用调整"), feesText(feesOf(r)), feesText(fees), &error)
        || !tx.commit())
        return failed(failedText, error.isEmpty() ? dm.lastError() : error);
    return {true, {}, {}};
}

// Preprinted forms have 21 (buyer) or 22 (consignor) deal lines; the plain forms have 24.
ReportForm reportForm(Side side, bool preprinted)
{
    if (side == Buyer)
        return preprinted ? ReportForm{QStringLiteral("BasicExcel/JS_AT_1.xml"), 21}
                          : ReportForm{QStringLiteral("BasicExcel/JS_A.xml"), 24};
    return preprinted ? ReportForm{QStringLiteral("BasicExcel/JS_B_1.xml"), 22}
                      : ReportForm{QStringLiteral("BasicExcel/JS_B.xml"), 24};
}

// An empty list stays empty, and a list already longer than the form is returned whole.
QList<QSqlRecord> padToForm(const QList<QSqlRecord> &rows, int lines)
{
    QList<QSqlRecord> out = rows;
    if (rows.isEmpty())
        return out;
    // The blank line is the first row with its values cleared, so it keeps every field a form line
    // may print.
    QSqlRecord blank = rows.first();
    blank.clearValues();
    while (out.size() < lines)
        out.append(blank);
    return out;
}

// Fills the form's text boxes from the first row, the facts and the footer sums taken from the
// deal table's columns.
QHash<QString, QString> statementTexts(Side side, const StatementFacts &facts, const QList<QSqlRecord> &rows)
{
    QHash<QString, QString> t;
    auto footer = [&facts](int col) { return facts.footers.value(col); };
    t.insert(QStringLiteral("Text3"), facts.pubTitle);
    // Without rows the texts from the first row come out empty.
    const QSqlRecord first = rows.isEmpty() ? QSqlRecord() : rows.first();
    t.insert(QStringLiteral("Text5"), first.value(QStringLiteral("BillID")).toString());
    t.insert(QStringLiteral("Text9"), side == Buyer ? first.value(QStringLiteral("DvpName")).toString() : facts.partyName);
    // The paddle box is filled only on a buyer's form, and left empty when the paddle is negative.
    if (side == Buyer)
        t.insert(QStringLiteral("Text25"), facts.paddle >= 0 ? QString::number(facts.paddle) : QString());
    t.insert(QStringLiteral("Text26"), facts.today.toString(QStringLiteral("yyyy-MM-dd")));
    t.insert(QStringLiteral("Text14"), footer(ColPrice));
    t.insert(QStringLiteral("Text16"), footer(ColCommission));
    if (side == Seller) {
        t.insert(QStringLiteral("Text29"), footer(ColInsurance));
        t.insert(QStringLiteral("Text30"), footer(ColCatalogue));
        t.insert(QStringLiteral("Text31"), footer(ColOther));
    }
    t.insert(QStringLiteral("Text17"), footer(ColTotal));
    // The amount in capitals is written only when the total footer parses to a non-zero amount and
    // the conversion gives text.
    const std::optional<double> total = Money::parseAmount(footer(ColTotal));
    if (total && *total != 0) {
        const QString words = MoneyToCapitals(*total);
        if (!words.isEmpty())
            t.insert(QStringLiteral("Text24"), words);
    }
    return t;
}

} // namespace SettleStore
