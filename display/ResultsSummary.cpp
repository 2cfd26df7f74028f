/*
 * Builds the results summary grid of one announcement from the database and supplies the headings,
 * column widths and cell alignment used to draw it. ReadyCountData first lays out the whole grid
 * as empty rows: the heading row, one row per lot and a total row. It then fills each lot row from
 * the lot and its newest result row. Last, it fills the total row with the summed totals and the
 * deal rate. Money cells are formatted per lot in 万元 or in yuan.
 */
#include "display/ResultsSummary.h"

#include "app/Money.h"
#include "app/TDM.h"

#include <QSqlRecord>

namespace {

enum Column {
    ColSort = 0,
    ColCode,
    ColName,
    ColQty,
    ColUnit,
    ColStartPrice,
    ColStartTotal,
    ColDealPrice,
    ColDealTotal,
    ColBids,
    ColResult,
    ColBuyer,
};

// A money cell in the lot's bidding unit: 万元 with four decimals and "万",
// or yuan with two decimals and "元".
QString moneyCell(double wan, bool inWan)
{
    // Amounts are held in 万元: a value of 1.5 shows with "万" when inWan is set; otherwise it is
    // converted to 1.5 × 10000 = 15000 and shows with "元".
    if (inWan)
        return Money::f4(wan) + QStringLiteral("万");
    return Money::f2(wan * 10000.0) + QStringLiteral("元");
}

QString resultCaption(int saleStu)
{
    // Only SaleStu 1 and 2 have their own captions; every other value, including 0, shows as
    // waiting for sale.
    switch (saleStu) {
    case 1:
        return QStringLiteral("成交");
    case 2:
        return QStringLiteral("流拍");
    default:
        return QStringLiteral("待交易");
    }
}

QStringList emptyRow()
{
    QStringList row;
    // Every row gets exactly kSummaryColumns cells, so later code can assign cells by index.
    for (int c = 0; c < kSummaryColumns; ++c)
        row << QString();
    return row;
}

} // namespace

QStringList SummaryHeadings()
{
    return {QStringLiteral("拍卖序号"),  QStringLiteral("拍品编码"),  QStringLiteral("拍品名称"),
            QStringLiteral("数量"),      QStringLiteral("单位"),      QStringLiteral("起始|单价"),
            QStringLiteral("起始|总价"), QStringLiteral("成交|单价"), QStringLiteral("成交|总价"),
            QStringLiteral("竞价次数"),  QStringLiteral("交易结果"),  QStringLiteral("竞得人")};
}

QList<int> SummaryDisplayWidths()
{
    return {36, 73, 174, 74, 41, 74, 78, 74, 87, 38, 54, 100};
}

QList<int> SummaryWindowWidths()
{
    return {31, 73, 174, 74, 34, 74, 85, 74, 92, 30, 39, 90};
}

QString SummaryHeadingText(const QString &heading)
{
    QString text = heading;
    return text.replace(QLatin1Char('|'), QLatin1Char('\n'));
}

Qt::Alignment SummaryCellAlignment(int column)
{
    // The numeric columns are the quantity and the contiguous range from the start unit price
    // through the bid count.
    const bool number = column == ColQty || (column >= ColStartPrice && column <= ColBids);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

SummaryTable ReadyCountData(TDM &dm, int pubId)
{
    SummaryTable table;
    table.rows << SummaryHeadings();

    auto title = dm.select(QStringLiteral("Select PMHName from TPubMain where ID=?"), {pubId});
    // A failed title query leaves the headings plus one empty row, with no title.
    if (!title) {
        table.rows << emptyRow();
        return table;
    }
    // When the announcement row is missing, the title is just the suffix.
    table.title = (title->next() ? title->value(0).toString() : QString()) + QStringLiteral("拍卖成果汇总表");

    // Sale order first, so the hall reads the lots as they were called.
    auto lots = dm.select(QStringLiteral("Select ID, PMSort, ResCode, ResName, Qty, Unit, MoneyStart, MoneyUnit,"
                                         " PriceStyle, SaleStu from TRes where SaleStu<3 and PubID=?"
                                         " Order by PMSort, ID"),
                          {pubId});
    if (!lots) {
        table.rows << emptyRow();
        return table;
    }
    // All lots are collected first, so the grid can be sized to the lot count plus the total row
    // before any result query can fail.
    QList<QSqlRecord> lotRows;
    while (lots->next())
        lotRows << lots->record();
    // i runs up to and including lotRows.size(): 3 lots give 4 rows, the last of which is the
    // total row.
    for (qsizetype i = 0; i < lotRows.size() + 1; ++i)
        table.rows << emptyRow();
    // Without lots, the grid is the headings plus one empty row, and no total row is written.
    if (lotRows.isEmpty())
        return table;

    int listed = 0;
    int sold = 0;
    bool anyWan = false;
    double startSum = 0;
    double dealSum = 0;
    for (qsizetype i = 0; i < lotRows.size(); ++i) {
        const QSqlRecord &lot = lotRows.at(i);
        const int lotId = lot.value(QStringLiteral("ID")).toInt();
        const int saleStu = lot.value(QStringLiteral("SaleStu")).toInt();

        // A lot put back on sale keeps its old result rows: the newest one is
        // its result, and none counts while it waits for the new sale.
        auto deal = dm.select(QStringLiteral("Select s.Price, s.Total,"
                                             " (Select Name from TBuy where ID=s.DvpID) as DvpName,"
                                             " (Select Count(*) from TSaleDetailed where ResID=s.ResID) as JJCount"
                                             " from TSaleSuccess s where s.PubID=? and s.ResID=?"
                                             " Order by s.ID Desc"),
                              {pubId, lotId});
        // A failed result query returns the rows filled so far, with totalWritten left false.
        if (!deal)
            return table;
        // SaleStu 0 ignores any old result rows; otherwise the first row returned, the newest by
        // ID, is the lot's result.
        const bool hasDeal = saleStu != 0 && deal->next();
        const double price = hasDeal ? deal->value(0).toDouble() : 0.0;
        const double total = hasDeal ? deal->value(1).toDouble() : 0.0;

        // The index is i + 1 because row 0 holds the headings.
        QStringList &row = table.rows[i + 1];
        row[ColSort] = lot.value(QStringLiteral("PMSort")).toString();
        row[ColCode] = lot.value(QStringLiteral("ResCode")).toString();
        row[ColName] = lot.value(QStringLiteral("ResName")).toString();
        const double qty = lot.value(QStringLiteral("Qty")).toDouble();
        row[ColQty] = Money::f4(qty);
        row[ColUnit] = lot.value(QStringLiteral("Unit")).toString();
        if (hasDeal) {
            row[ColBids] = QString::number(deal->value(3).toLongLong());
            row[ColBuyer] = deal->value(2).toString();
        }
        row[ColResult] = resultCaption(saleStu);
        ++listed;
        if (saleStu == 1)
            ++sold;

        const double start = lot.value(QStringLiteral("MoneyStart")).toDouble();
        const bool unitPriced = lot.value(QStringLiteral("PriceStyle")).toInt() == 1;
        // For a unit-priced lot (PriceStyle 1), MoneyStart is the unit price: qty 4 with start 2.5
        // gives a total of 10. Otherwise MoneyStart is the total: start 10 with qty 4 gives a unit
        // price of 2.5.
        const double startTotal = unitPriced ? qty * start : start;
        // A total-price lot without a quantity has no unit price.
        const double startUnit = unitPriced ? start : (qty != 0.0 ? start / qty : 0.0);
        // Any money unit other than yuan is treated as 万元.
        const bool inWan = lot.value(QStringLiteral("MoneyUnit")).toInt() != Money::Yuan;
        row[ColStartPrice] = moneyCell(startUnit, inWan);
        row[ColStartTotal] = moneyCell(startTotal, inWan);
        row[ColDealPrice] = moneyCell(price, inWan);
        row[ColDealTotal] = moneyCell(total, inWan);
        startSum += startTotal;
        dealSum += total;
        // The sums add the raw 万元 values of all lots; the total row is shown in 万元 as soon as any
        // lot is, and otherwise in yuan.
        anyWan = anyWan || inWan;
    }

    QStringList &totalRow = table.rows.last();
    totalRow[ColSort] = QStringLiteral("合计");
    totalRow[ColStartTotal] = moneyCell(startSum, anyWan);
    totalRow[ColDealTotal] = moneyCell(dealSum, anyWan);
    // Here listed equals the lot count and is at least 1, so the division is defined: 3 sold out
    // of 4 gives 75 followed by "%".
    totalRow[ColName] = QStringLiteral("成交率:") + Money::f2(double(sold) / listed * 100.0) + QStringLiteral("%");
    table.totalWritten = true;
    return table;
}
