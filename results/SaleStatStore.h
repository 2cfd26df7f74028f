#pragma once

#include "app/GridColumn.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDM;

// The deal statistics: deals counted and summed by one or two grouping
// dimensions over the view V_Sale. The grouping and the sums are made here,
// not by the engine, so that SQLite and PostgreSQL give the same rows in the
// same order, and every sum is the exact sum of the figures as shown.
namespace SaleStat {

// One grouping dimension: caption (also the field name of the rows), view
// column, table column width and the captions of its buttons in the first
// and second level groups (empty: not offered on that level).
struct Dimension
{
    QString caption;
    QString column;
    int width;
    QString firstButton;
    QString secondButton;
    bool numeric; // a code: ordered as a number, shown by its caption
};

// The dimensions in the order of their buttons.
const QList<Dimension> &dimensions();
enum DimensionIndex { Year = 0, Quarter, LotType, Buyer, Announcement, Consignor };
// The second level without grouping ("不分类").
constexpr int NoLevel = -1;
QString noLevelButton();

// Measures, in the order of the chart's list; the names are the row fields.
enum Measure { Count = 0, Amount, Fee };
QStringList measureNames();

// The grouped rows of one computation. Fields: the caption of each level,
// then "宗数" (int), "成交总金额_万" (万元, exact to 4 decimals) and
// "服务费_元" (yuan, exact to the fen). A NULL or empty grouping value is
// one group, shown empty and ordered first.
struct Result
{
    bool ok = false;
    QString error; // a message for the operator
    int level1 = Year;
    int level2 = NoLevel;
    QList<QSqlRecord> rows;
};

// Counts and sums the deals (SaleType 1) by level1 and then level2 (NoLevel
// for none). The same dimension on both levels is refused before any query.
Result compute(TDM &dm, int level1, int level2);

// The table columns of a computation: the grouping columns (the lot type
// shown by its name), then count, amount and fee with their footer sums.
QList<GridColumn> columns(int level1, int level2);

// A point of the chart.
struct ChartPoint
{
    QString label;
    double value;
};
// The chart points of table rows: the label is the first grouping value as
// the table shows it followed directly by the second; the value is the
// measure as shown with two decimals (a missing value counts 0).
QList<ChartPoint> chartPoints(const QList<QSqlRecord> &rows, int level1, int level2, Measure measure);

// "按[年度]和[季度]统计的土地成交信息": a level is named by its button
// caption without the leading "分".
QString previewTitle(int level1, int level2);

} // namespace SaleStat
